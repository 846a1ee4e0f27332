#pragma once

#include <QString>
#include <QStringList>

// How a run ended, as "garner-tool run" reports it.
enum class TRunEnd {
    None, NoNextPage, SinglePage, AssociatedDone, Timeout, Watchdog, Stopped, Error,
    Unchanged, MaxPages, MaxRecords, Empty, MarkerMissing, NoNew,
    // The run could not get a page; the window goes on retrying, the tool ends the run.
    LoadFailed, LoadTimeout, SamePage, PageUnresponsive, Proxy,
    // Records that did not all reach data.dat; a run refused because another holds the rule's
    // results; one refused because its data.dat cannot be read; a page whose process ended twice.
    NotSaved, Locked, Damaged, RendererGone
};
// One of the ends at which the run could not get a page.
bool IsPageFailure(TRunEnd end);

// The name in the JSON line ("no-next-page", "single-page", ...).
QString RunEndName(TRunEnd end);

// Listens to a run window's log lines (without their time stamps) and tells how the run is
// going: the first end text since the last Reset, the pages that gave records, the
// duplicates dropped, and the login button's outcome. The run window's texts are the
// meeting point, so the window itself is not changed to be heard.
class TRunLogWatcher
{
public:
    void Reset();
    void Feed(const QString &text);

    TRunEnd End() const { return FEnd; }
    int Pages() const { return FPages; }
    int Filtered() const { return FFiltered; }
    // New records, from the lines of a run that collects only new ones.
    int New() const { return FNew; }
    bool LoginClicked() const { return FLoginClicked; }
    bool LoginButtonMissing() const { return FLoginButtonMissing; }
    // The evidence files the run saved, in the order it saved them.
    const QStringList &Evidence() const { return FEvidence; }

private:
    TRunEnd FEnd = TRunEnd::None;
    int FPages = 0;
    int FFiltered = 0;
    int FNew = 0;
    bool FLoginClicked = false;
    bool FLoginButtonMissing = false;
    QStringList FEvidence;
};

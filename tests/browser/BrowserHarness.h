#pragma once

#include "BrowserControl.h"
#include "HttpTestServer.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

// One real browser in an offscreen panel, a local HTTP server for its pages, and a record
// of what the browser reported. Every wait is bounded; a wait that runs out returns false.
class TBrowserHarness
{
public:
    static constexpr int LoadTimeoutMs = 15000;
    static constexpr int ReportTimeoutMs = 8000;

    TBrowserHarness();
    ~TBrowserHarness();

    THttpTestServer Server;
    QWidget Panel;
    TBrowserControl *Browser;

    // Every alert in order; those SuppressWhen accepts (default: all) are suppressed.
    QStringList Alerts;
    std::function<bool(const QString &)> SuppressWhen = [](const QString &) { return true; };

    struct TLoad
    {
        TBrowserFrame Frame;
        int Status;
    };
    QList<TLoad> LoadEnds;
    QList<TBrowserFrame> LoadStarts;

    // Serves body at path and loads it; true once the main frame's load end came.
    bool Open(const QString &path, const QByteArray &body);
    bool LoadAndWait(const QUrl &url);
    // Runs code in the page and returns its value.
    QVariant Eval(const QString &code);
    // Waits until an alert holding marker has come, counting from alert number from.
    bool WaitForAlert(const QString &marker, qsizetype from = 0);
    qsizetype CountAlerts(const QString &marker) const;
    // Runs a script, then a marker alert behind it: scripts run in order, so once the marker
    // is in, everything the script raised is in too.
    bool RunAndSettle(const QString &code);

private:
    int FSettleCount = 0;
};

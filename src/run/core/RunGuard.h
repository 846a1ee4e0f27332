#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The ways a run that nobody watches ends by itself besides the run's own ends: paging that
// got nowhere, a limit reached, a page that kept yielding nothing or lacked its first-record
// marker, results that cannot be saved, a page whose process ended again after it was loaded anew.
enum class TRunStop { None, Unchanged, MaxPages, MaxRecords, Empty, MarkerMissing, NotSaved, RendererGone };

// The log line that ends the run for stop (empty for None).
QString RunStopText(TRunStop stop);

// What one run may still do, kept by the run window for the length of a run: the limits,
// the records kept so far, the previous page's records, and how many empty rounds in a row
// end it. Window-free, so that the decisions are tested without a browser.
class TRunGuard
{
public:
    // A new run. 0 means no limit (and, for emptyPasses, retrying without end).
    void Reset(int maxPages, int maxRecords, int emptyPasses);

    int MaxPages() const { return FMaxPages; }
    int MaxRecords() const { return FMaxRecords; }

    // A record reached the result table; answers whether the record limit is now reached.
    bool RecordKept();
    bool RecordLimitReached() const { return FMaxRecords > 0 && FKept >= FMaxRecords; }
    // After the page pass of page (counted from 1) that gave records.
    bool PageLimitReached(int page) const { return FMaxPages > 0 && page >= FMaxPages; }
    // A round in which the page yielded nothing: a page pass without a record, or a page wait
    // that ended without a source. Answers the rounds in a row, this one included.
    int EmptyRound() { return ++FEmptyInARow; }
    // A page pass found records: the next empty round is the first again.
    void PageYielded() { FEmptyInARow = 0; }
    bool EmptyLimitReached() const { return FEmptyPasses > 0 && FEmptyInARow >= FEmptyPasses; }

    // Paging progress. A page pass feeds the values of every record it cuts, in order;
    // SameSoFar answers whether all of them so far equal the previous page's records at the
    // same places (the records are then held back until it is known).
    void BeginPage();
    bool Add(const QStringList &values);
    bool SameSoFar() const { return FSameSoFar; }
    // Ends the page pass: true when the page had records and every one of them equals the
    // previous page's, which had as many. The page then becomes the previous page.
    bool EndPage();

private:
    int FMaxPages = 0;
    int FMaxRecords = 0;
    int FEmptyPasses = 0;
    int FKept = 0;
    int FEmptyInARow = 0;
    QList<QStringList> FPrevious;
    QList<QStringList> FCurrent;
    bool FSameSoFar = false;
};

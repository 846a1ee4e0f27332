#pragma once

#include "RunLogWatcher.h"
#include "RunOptions.h"
#include "RunPlan.h"

#include <QString>
#include <functional>

class TToolMessageSeam;

// What one rule's run came to: the JSON line's values and the exit status it asks for.
struct TRuleOutcome
{
    QString Id;
    QString Name;
    int Records = 0;     // rows this run added to the rule's results
    int Saved = 0;       // of those, the rows that reached data.dat
    int Filtered = 0;    // duplicates dropped
    int Pages = 0;       // page passes that gave records
    int New = -1;        // new records while collecting only new ones; -1 otherwise
    TRunEnd Ended = TRunEnd::Error;
    double Seconds = 0;
    QString Export;      // the export file (or database address) written; empty when none
    QString ExportError; // why the export failed; empty when it did not
    QStringList Evidence; // screenshot and page source saved when the run failed
    int Status = 1;
    bool Interrupted = false; // SIGINT or SIGTERM: no further rule runs
    int PeakMb = -1;     // the most memory the run and its browser processes held at once; -1 unknown
    QString Damaged;     // the file an unreadable data.dat was kept as, when the run started empty
};

// The JSON line of one rule.
QString OutcomeJsonLine(const TRuleOutcome &outcome);

// Runs one rule in the real run window as a person would: load it, fill the keyword and
// wait boxes, press "开始", confirm a login with "已登录", wait for one of the run's own
// ends, optionally get the associated values, close the window (which saves the results)
// and export. With --resume it presses "从第N页继续" instead of "开始". log receives every
// line of the run log and the tool's own remarks.
TRuleOutcome RunRule(const TPlannedRule &rule, const TRunOptions &options, const QString &exportFile,
                     TToolMessageSeam &messages, const std::function<void(const QString &)> &log);

#pragma once

#include "MainThreadCall.h"
#include "RecordLoop.h"
#include "RecordWriter.h"
#include "ScriptValueProcessor.h"

#include <QMutex>
#include <QRecursiveMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <functional>

class TRunnerFrm;

// The stop-all flag: set when a main run window closes; every worker leaves its loop.
std::atomic<bool> &StopAllWorkers();

// The source lock: held while a frame's source is requested and by the host name GetAllHTML.
// Recursive, since the main thread takes it again inside steps that wait with messages running.
QRecursiveMutex &SourceLock();

// The extraction worker of one run window. The window hands it a text (HandOver); the
// worker splits it into records, cuts every field of every record on its own thread and
// hands each finished record to the window in one blocking call to the main thread, where
// value processing, code fields, duplicate filtering and the result table live. At the end
// of the text it asks the window for the next page or ends the run. An empty text with the
// window's FNeedGL set runs the associated-value pass.
class TChekThread : public QThread
{
    Q_OBJECT
public:
    // Creates the worker for form and starts it; it deletes itself when its loop ends and
    // clears form->FChekThread then.
    explicit TChekThread(TRunnerFrm *form);
    ~TChekThread() override;

    // The hand-over slot. A text handed over during a page pass is kept for the next pass.
    void HandOver(const QString &text);
    // Stop request (the window is closing).
    std::atomic<bool> FNeedClose{false};
    // Sets FNeedClose and wakes the loop at once instead of at its next poll.
    void RequestStop();

    // Runs fn on the main thread and waits for it; an error fn throws is raised here. Never
    // from the main thread. Once a stop is requested fn no longer runs: a closing window lets
    // messages run until FChekThread is cleared, and meanwhile the worker's calls only return.
    void OnMain(const std::function<void()> &fn);

protected:
    void run() override;

private:
    // One page pass over the text handed over.
    void ExtractPage(const QString &text);
    // The associated-value pass (AssociatedPass.cpp): the loop runs it on an empty hand-over
    // while the window asks for associated values.
    void RunAssociatedPass();
    // Runs the associated rule RuleId for Value and waits until that run or the main run ends.
    void RunGLRule(const QString &Value, const QString &RuleId);
    // Appends a time-stamped line to the window's log.
    void Log(const QString &text);
    bool Stopping() const;
    QString ProgressText(int count, int filtered) const;

    // A record held back while its page might be the previous page again.
    struct THeldRecord
    {
        QString Text;
        QList<TFieldValue> Values;
    };
    // Main thread: writes one record (or the held ones first) and counts it; false when the
    // run takes no further record (stopped, or its record limit reached).
    bool WriteRecord(const TCutRecord &record, const TFieldRules &rules, bool usesMarker, int &count, int &filtered);
    bool WriteHeld(QList<THeldRecord> &held, const TFieldRules &rules, bool usesMarker, int &count, int &filtered);

    TRunnerFrm *FForm;
    TMainThreadCall FMainCall;
    QMutex FSlotLock;
    QWaitCondition FSlotFilled;
    QString FThread_Msg;
    bool FHasMsg = false;

    // Used on the main thread only, inside OnMain.
    std::unique_ptr<TScriptValueProcessor> FProcessor;
    std::unique_ptr<TRecordWriter> FWriter;
    bool FIsEndWork = false;
    bool FTmpFlAG = false;
    int FLogIndex = -1;
};

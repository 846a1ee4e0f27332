#pragma once

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <functional>

class TRunnerFrm;

// The stop-all flag: set when a main run window closes; every worker leaves its loop.
std::atomic<bool> &StopAllWorkers();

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

    // Runs fn on the main thread and waits for it. Never from the main thread.
    void OnMain(const std::function<void()> &fn);

protected:
    void run() override;

private:
    // The associated-value pass (AssociatedPass.cpp): the loop runs it on an empty hand-over
    // while the window asks for associated values.
    void RunAssociatedPass();
    // Runs the associated rule RuleId for Value and waits until that run or the main run ends.
    void RunGLRule(const QString &Value, const QString &RuleId);

    TRunnerFrm *FForm;
    QMutex FSlotLock;
    QWaitCondition FSlotFilled;
    QString FThread_Msg;
    bool FHasMsg = false;
};

#pragma once

#include <QObject>
#include <atomic>
#include <exception>
#include <functional>

// One worker's blocking calls to the main thread. A call posted through the event queue costs
// two thread wake-ups (about 10 µs), more than the work of one record inside it; a run makes
// one call per record, so the wake-ups would set the pace of a run. Here the main thread, after
// a call, stays a short while to take the worker's next call directly, and the worker waits for
// its answer briefly before it sleeps, so consecutive calls pass without any wake-up. The main
// thread stays for at most a millisecond in a row, so windows, timers and the browser keep
// their turn; on a machine with a single processor nobody stays, since the other side could not
// run meanwhile.
class TMainThreadCall
{
public:
    // receiver lives on the main thread; a call does not run once it is gone.
    explicit TMainThreadCall(QObject *receiver);
    // Waits until the main thread no longer looks at this object.
    ~TMainThreadCall();
    TMainThreadCall(const TMainThreadCall &) = delete;
    TMainThreadCall &operator=(const TMainThreadCall &) = delete;

    // Runs fn on the main thread and returns when it has run; an exception fn throws is raised
    // here. Never from the main thread.
    void Run(const std::function<void()> &fn);

private:
    struct TPosted;
    enum TMainState : int { Away, Waiting, Taken };

    // On the main thread: runs the call handed over, then stays for the next ones.
    void Serve();
    // True when the worker handed a call over while the main thread stayed.
    bool WaitForCall();
    void Answer();

    QObject *FReceiver;
    const bool FMayStay;
    // Written by the worker before it hands the call over, read by the main thread after.
    const std::function<void()> *FCall = nullptr;
    std::exception_ptr FFailure;
    std::atomic<int> FMain{Away};
    std::atomic<int> FAnswered{0};
    // True while the main thread may still touch this object.
    std::atomic<bool> FMainInside{false};
};

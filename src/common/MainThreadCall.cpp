#include "MainThreadCall.h"

#include "MainThread.h"

#include <QThread>
#include <chrono>
#include <memory>
#include <utility>
#include <thread>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// How long the main thread stays for the worker's next call: longer than the worker takes to
// cut a usual record, short enough that staying in vain costs nothing anyone notices.
constexpr auto StayForNextCall = std::chrono::microseconds(20);
// The most the main thread serves one worker in a row before its own events run again.
constexpr auto LongestStay = std::chrono::milliseconds(1);
// How long the worker waits for its answer before it sleeps.
constexpr auto WaitBeforeSleep = std::chrono::microseconds(20);

// For this long a waiting thread only pauses: the other side's answer usually comes sooner.
// Waiting longer, it gives way on every round, since two threads that only pause keep both
// processors of a small machine from the browser's processes for as long as a page pass lasts.
constexpr auto OnlyPauseFor = std::chrono::microseconds(10);

// One round of waiting: a pause early on, later giving way to whatever else wants this
// processor (when nothing does, the thread goes straight on looking).
void Relax(Clock::time_point waitingSince)
{
    if (Clock::now() - waitingSince < OnlyPauseFor) {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
    } else {
        std::this_thread::yield();
    }
}

} // namespace

// The call as posted through the event queue. Qt deletes a posted call unrun when its receiver
// goes; the worker must then not wait for an answer forever.
struct TMainThreadCall::TPosted
{
    explicit TPosted(TMainThreadCall *call) : Call(call) {}
    ~TPosted()
    {
        if (!Ran) {
            Call->FMainInside.store(true, std::memory_order_relaxed);
            Call->Answer();
            Call->FMainInside.store(false, std::memory_order_release);
        }
    }
    TMainThreadCall *Call;
    bool Ran = false;
};

TMainThreadCall::TMainThreadCall(QObject *receiver)
    : FReceiver(receiver), FMayStay(QThread::idealThreadCount() > 1)
{
}

TMainThreadCall::~TMainThreadCall()
{
    // The main thread may still be staying for a next call; it leaves within StayForNextCall.
    while (FMainInside.load(std::memory_order_acquire))
        std::this_thread::yield();
}

void TMainThreadCall::Run(const std::function<void()> &fn)
{
    if (IsMainThread())
        qFatal("TMainThreadCall::Run called on the main thread; it would wait for itself");
    FCall = &fn;
    FFailure = nullptr;
    FAnswered.store(0, std::memory_order_relaxed);
    int waiting = Waiting;
    if (!FMain.compare_exchange_strong(waiting, Taken, std::memory_order_acq_rel)) {
        auto posted = std::make_shared<TPosted>(this);
        QMetaObject::invokeMethod(
            FReceiver, [this, posted] {
                posted->Ran = true;
                Serve();
            },
            Qt::QueuedConnection);
    }
    const Clock::time_point asked = Clock::now();
    while (!FAnswered.load(std::memory_order_acquire)) {
        if (FMayStay && Clock::now() - asked < WaitBeforeSleep)
            Relax(asked);
        else
            FAnswered.wait(0, std::memory_order_acquire);
    }
    if (FFailure)
        std::rethrow_exception(std::exchange(FFailure, nullptr));
}

void TMainThreadCall::Serve()
{
    FMainInside.store(true, std::memory_order_relaxed);
    const Clock::time_point leaveAt = Clock::now() + LongestStay;
    for (bool another = true; another;) {
        // An error must not escape into the main thread's event loop: it is carried back and
        // raised on the worker, where the step that asked handles it.
        try {
            (*FCall)();
        } catch (...) {
            FFailure = std::current_exception();
        }
        // Waiting is set before the answer, so that a worker that calls again at once finds the
        // main thread still here.
        const bool stay = FMayStay && Clock::now() < leaveAt;
        FMain.store(stay ? Waiting : Away, std::memory_order_release);
        Answer();
        another = stay && WaitForCall();
    }
    // The last touch of this object here: once the worker has its answer it may let it go.
    FMainInside.store(false, std::memory_order_release);
}

bool TMainThreadCall::WaitForCall()
{
    const Clock::time_point answered = Clock::now();
    while (Clock::now() - answered < StayForNextCall) {
        if (FMain.load(std::memory_order_acquire) == Taken)
            return true;
        Relax(answered);
    }
    // Leaving and a call handed over in the same instant: whichever comes first wins.
    int waiting = Waiting;
    return !FMain.compare_exchange_strong(waiting, Away, std::memory_order_acq_rel);
}

void TMainThreadCall::Answer()
{
    FAnswered.store(1, std::memory_order_release);
    FAnswered.notify_one();
}

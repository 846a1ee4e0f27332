#include "ScriptTicker.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

std::atomic<std::uint32_t> TScriptTicker::FCount{0};

namespace {

// Rounds without a script before the thread sleeps: scripts run one after another (a value
// per record) would otherwise wake it for each.
constexpr int IdleRoundsBeforeSleep = 200;

struct TTickerState
{
    std::mutex Mutex;
    std::condition_variable Wake;
    std::atomic<int> Users{0};
    std::atomic<bool> Sleeping{false};
    std::once_flag Started;
};

// Never destroyed: the thread may still be waiting on it while the process exits.
TTickerState &State()
{
    static auto *state = new TTickerState;
    return *state;
}

void Run(std::atomic<std::uint32_t> &count)
{
    TTickerState &state = State();
    int idle = 0;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(TScriptTicker::PeriodMs));
        count.fetch_add(1, std::memory_order_relaxed);
        idle = state.Users.load() > 0 ? 0 : idle + 1;
        if (idle < IdleRoundsBeforeSleep)
            continue;
        std::unique_lock lock(state.Mutex);
        state.Sleeping.store(true);
        state.Wake.wait(lock, [&] { return state.Users.load() > 0; });
        state.Sleeping.store(false);
        idle = 0;
    }
}

} // namespace

TScriptTicker::TUse::TUse()
{
    TTickerState &state = State();
    std::call_once(state.Started, [] { std::thread(Run, std::ref(FCount)).detach(); });
    // Sequentially consistent with the thread's own "Sleeping, then Users": one of the two
    // sees the other, so the thread is not left asleep while a script runs.
    if (state.Users.fetch_add(1) == 0 && state.Sleeping.load()) {
        const std::lock_guard lock(state.Mutex);
        state.Wake.notify_one();
    }
}

TScriptTicker::TUse::~TUse()
{
    State().Users.fetch_sub(1);
}

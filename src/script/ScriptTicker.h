#pragma once

#include <atomic>
#include <cstdint>

// A count that a thread of its own advances every millisecond while a script runs anywhere in
// the process. A running script reads the clock for its time limit only when the count has
// moved since its last reading: a loop round then costs one load instead of a clock call, and
// the limit is still seen within a millisecond of the round that passes it.
class TScriptTicker
{
public:
    static std::uint32_t Count() { return FCount.load(std::memory_order_relaxed); }

    // Keeps the count going while it lives; the outermost call into an interpreter holds one.
    // The thread goes to sleep a while after the last script ended.
    class TUse
    {
    public:
        TUse();
        ~TUse();
        TUse(const TUse &) = delete;
        TUse &operator=(const TUse &) = delete;
    };

    static constexpr int PeriodMs = 1;

private:
    static std::atomic<std::uint32_t> FCount;
};

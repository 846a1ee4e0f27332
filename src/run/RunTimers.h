#pragma once

// The run chain's pacing in the product's milliseconds. Users tuned their rules' waiting
// times against these, so they stay as they are; every arming passes them through
// RunInterval, which only tests scale.
namespace RunTimers {

// Intervals the timers have in the window itself.
constexpr int GetMemo = 4000;
constexpr int CheckEnd = 180000;        // the watchdog
constexpr int GetMemo2 = 3000;
constexpr int PageWaintTime = 180000;
constexpr int MainFrameWork = 6000;
constexpr int GetSource = 1000;
constexpr int Status = 1000;            // the status line; not a run interval
constexpr int PageAnswer = 5000;        // a page whose process runs no script of ours this long
                                        // is stuck; the engine's latency, not a run interval

// Intervals the steps give them.
constexpr int ContentSoon = 1000;       // TryStartGetMemo, page mode
constexpr int ElementSoon = 500;        // TryStartGetMemo, element mode; an element fetched
constexpr int AfterPageLoad = 3000;     // a subframe after the search; "{hadGoNext}"
constexpr int AfterSubframe = 10000;    // a subframe's load end
constexpr int LoginClick = 3000;        // password typed, then the login click
constexpr int LoginClickPause = 500;
constexpr int VisitPause = 1000;        // about:blank before a visit; the stop button
constexpr int BlankPageAtMost = 5000;   // a browser still starting shows about:blank this late;
                                        // the engine's latency, not a run interval
constexpr int PageLoad = 30000;         // a main-frame load or a page turn, until it counts as failed
constexpr int PageLoadAtLeast = 5000;   // the same, whatever the run interval scale

// The empty page waits and the element retries grow with the attempt count c.
constexpr int EmptyPageRetry(int c) { return (c * 3 + 3) * 1000; }
constexpr int ElementRetry(int c) { return (c * 3 + 5) * 1000; }
constexpr int LastRetryAttempt = 3;

} // namespace RunTimers

#pragma once

#include <QList>
#include <QtGlobal>
#include <condition_variable>
#include <mutex>
#include <thread>

// The memory this process and every process it started (the browser's own processes) hold
// together, in bytes: the sum of their proportional set sizes, so that a page they share is
// counted once in shares; the resident size where the system gives no proportional one.
// -1 where the system cannot tell (no /proc).
qint64 ProcessTreeBytes(qint64 rootPid);

// The process and every process it started, from /proc; empty where there is none.
QList<qint64> ProcessTree(qint64 rootPid);

// Kills the processes rootPid started that are stopped (SIGSTOP, a debugger): the browser
// engine's shutdown cannot end them, and they would outlive the run.
void EndStoppedProcesses(qint64 rootPid);

// Samples ProcessTreeBytes of this process on a thread of its own twice a second, from its
// construction until its destruction, and keeps the highest sum. A rule's run measures itself
// with it, so that the figure is the same whether the rule ran alone or beside others.
class TPeakMemory
{
public:
    TPeakMemory();
    ~TPeakMemory();
    TPeakMemory(const TPeakMemory &) = delete;
    TPeakMemory &operator=(const TPeakMemory &) = delete;

    // The highest sum so far in MiB, rounded; -1 when nothing could be read.
    int PeakMiB();

private:
    void Sample();

    std::mutex FLock;
    std::condition_variable FWake;
    bool FDone = false;
    qint64 FPeak = -1;
    std::thread FSampler;
};

#include "MainThread.h"
#include "MainThreadCall.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>

namespace {

// Runs work on a thread of its own while the main thread runs its event loop, as the program's
// does (QTest::qWaitFor would sleep between rounds of events).
bool RunBeside(const std::function<void()> &work, int timeoutMs = 20000)
{
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    // A worker that is not done waits for a call only these events answer.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    return done;
}

} // namespace

TEST(MainThreadCall, BackToBackCallsAllRunOnTheMainThreadInOrder)
{
    QObject receiver;
    TMainThreadCall call(&receiver);
    constexpr int Calls = 20000;
    std::vector<int> order;
    int offMain = 0;
    ASSERT_TRUE(RunBeside([&] {
        for (int i = 0; i < Calls; ++i)
            call.Run([&, i] {
                if (!IsMainThread())
                    ++offMain;
                order.push_back(i);
            });
    }));
    ASSERT_EQ(int(order.size()), Calls);
    EXPECT_EQ(offMain, 0);
    for (int i = 0; i < Calls; ++i)
        ASSERT_EQ(order[size_t(i)], i);
}

TEST(MainThreadCall, AnErrorOnTheMainThreadIsRaisedOnTheWorkerAndTheNextCallRuns)
{
    QObject receiver;
    TMainThreadCall call(&receiver);
    QString caught;
    bool nextRan = false;
    ASSERT_TRUE(RunBeside([&] {
        // Twice: once handed over through the event queue, once while the main thread stays.
        for (int round = 0; round < 2; ++round) {
            try {
                call.Run([] { throw std::runtime_error("bad column"); });
            } catch (const std::runtime_error &error) {
                caught += QString::fromLatin1(error.what());
            }
        }
        call.Run([&] { nextRan = true; });
    }));
    EXPECT_EQ(caught, QStringLiteral("bad columnbad column"));
    EXPECT_TRUE(nextRan);
}

// A worker that calls without pause must not keep the main thread from its own events: a
// window would freeze and its timers stop for as long as the worker has records.
TEST(MainThreadCall, TheMainThreadsEventsRunWhileAWorkerCallsWithoutPause)
{
    QObject receiver;
    TMainThreadCall call(&receiver);
    int ticks = 0;
    int calls = 0;
    std::atomic<bool> stop{false};
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, &receiver, [&] {
        if (++ticks == 20)
            stop = true;
    });
    timer.start();
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(RunBeside([&] {
        // Bounded, so that a main thread that never leaves fails the test instead of hanging it.
        QElapsedTimer calling;
        calling.start();
        while (!stop && calling.elapsed() < 3000)
            call.Run([&] { ++calls; });
    }, 5000));
    EXPECT_GE(ticks, 20) << "the timer ticked " << ticks << " times in " << clock.elapsed() << " ms";
    // Calls keep coming between the ticks; how many depends on how busy the machine is.
    EXPECT_GT(calls, ticks);
}

// Qt drops a posted call whose receiver is deleted before it runs; the worker must then come
// back instead of waiting for ever.
TEST(MainThreadCall, AWorkerWhoseReceiverGoesBeforeTheCallRunsComesBack)
{
    auto *receiver = new QObject;
    TMainThreadCall call(receiver);
    std::atomic<bool> asking{false};
    std::atomic<bool> back{false};
    bool ran = false;
    std::thread worker([&] {
        asking = true;
        call.Run([&] { ran = true; });
        back = true;
    });
    // The main thread runs no events meanwhile, so the call goes through the event queue.
    while (!asking)
        std::this_thread::yield();
    QThread::msleep(50);
    delete receiver;
    EXPECT_TRUE(QTest::qWaitFor([&] { return back.load(); }, 5000));
    worker.join();
    EXPECT_FALSE(ran);
}

// The main thread stays for a next call after it answers; a worker that lets its call object go
// right after its answer (a run window's worker does when its loop ends) must not leave the
// main thread looking at freed memory.
TEST(MainThreadCall, AWorkerMayLetItsCallGoAsSoonAsTheAnswerComes)
{
    QObject receiver;
    alignas(TMainThreadCall) unsigned char storage[sizeof(TMainThreadCall)];
    constexpr unsigned char Freed = 0xAB;
    for (int round = 0; round < 50; ++round) {
        auto *call = new (storage) TMainThreadCall(&receiver);
        ASSERT_TRUE(RunBeside([&] {
            call->Run([] {});
            call->~TMainThreadCall();
            std::memset(storage, Freed, sizeof storage);
        }));
        // Let a main thread that still stays run out its stay.
        QTest::qWait(1);
        for (unsigned char byte : storage)
            ASSERT_EQ(byte, Freed) << "round " << round;
    }
}

/*
 * Tests that a worker thread's messages reach the message seam only through a blocking
 * TMainThreadCall, that asking directly from a worker stops the program, and that
 * GetClientUniqueCode gives distinct ids when several threads call it. TScriptedMessages records
 * the texts shown, so no window appears.
 */
#include "MainThread.h"
#include "MainThreadCall.h"
#include "MessageSeam.h"
#include "QtPrinters.h"
#include "ScriptedMessages.h"
#include "TalPubFuncUnit.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSet>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// A worker as the run window's is: it reaches the main thread only by blocking calls.
class TBlockingCaller : public QThread
{
public:
    explicit TBlockingCaller(std::function<void()> call) : FCall(std::move(call)) {}

protected:
    // This runs on the new thread and blocks until FCall has run on the application's thread, so a
    // finished worker also means a finished call.
    void run() override
    {
        TMainThreadCall(QCoreApplication::instance()).Run(FCall);
    }

private:
    std::function<void()> FCall;
};

} // namespace

TEST(MainThread, MessagesFromAWorkerPassOnlyThroughABlockingCall)
{
    EXPECT_TRUE(IsMainThread());
    TScriptedMessages messages;
    bool onMain = false;
    TBlockingCaller worker([&] {
        onMain = IsMainThread();
        TPub::MsgBox(u"from the worker"_s);
    });
    worker.start();
    // qWaitFor keeps the main event loop running, and that is what lets the worker's call run
    // there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker.isFinished(); }, 5000));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(messages.Texts(), QStringList{u"from the worker"_s});

    bool workerIsMain = true;
    // A std::thread is never the main thread, so this check is false in it.
    std::thread([&] { workerIsMain = IsMainThread(); }).join();
    EXPECT_FALSE(workerIsMain);
}

TEST(MainThreadDeathTest, AMessageAskedStraightFromAWorkerStopsTheProgram)
{
    // The threadsafe style runs the test binary again for each death check rather than forking
    // while other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto askFromAWorker = [] {
        std::thread([] { TPub::MsgYesNoBox(u"question"_s); }).join();
    };
    EXPECT_DEATH(askFromAWorker(), "ShowMessageThroughSeam called off the main thread");
    auto installFromAWorker = [] {
        std::thread([] { InstallMessageSeam(nullptr); }).join();
    };
    EXPECT_DEATH(installFromAWorker(), "InstallMessageSeam called off the main thread");
}

TEST(MainThread, IdsMadeOnSeveralThreadsAreAllDistinctAndEachStepCounts)
{
    // The counter is saved and restored, so other tests see it unchanged.
    const int saved = TPub::IdCounter();
    TPub::SetIdCounter(0);
    constexpr int Threads = 4;
    constexpr int PerThread = 60;
    QMutex lock;
    QStringList ids;
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&] {
            QStringList mine;
            for (int i = 0; i < PerThread; ++i)
                mine.append(TPub::GetClientUniqueCode());
            QMutexLocker locked(&lock);
            ids += mine;
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    const int counter = TPub::IdCounter();
    TPub::SetIdCounter(saved);

    // Each call advances the counter by exactly one, even with four threads calling at once.
    EXPECT_EQ(counter, Threads * PerThread);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), Threads * PerThread);
    QSet<QString> counters;
    for (const QString &id : ids)
        counters.insert(id.right(3));
    // The last three characters differ across all 240 ids, so no two calls saw the same step.
    EXPECT_EQ(counters.size(), Threads * PerThread);
}

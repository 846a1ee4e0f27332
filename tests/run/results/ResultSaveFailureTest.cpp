#include "ResultFixture.h"
#include "ResultStore.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// Every file of this process stops growing at the limit while the object lives: a write past
// it fails as it fails on a full disk (the signal such a write raises is ignored meanwhile).
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FBefore);
        rlimit limit = FBefore;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        FHandler = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FBefore);
        std::signal(SIGXFSZ, FHandler);
    }
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

private:
    rlimit FBefore{};
    void (*FHandler)(int) = nullptr;
};

struct TFailingStore
{
    explicit TFailingStore(const QString &folder) : Store(folder)
    {
        BuildResultTable(Table);
        Opened = Store.Open(Table);
        QObject::connect(&Store, &TResultStore::Message, &Store, [this](const QString &text) { Messages.append(text); });
        for (int i = 0; i < 20; ++i)
            AddResultRow(Table, u"saved %1 "_s.arg(i));
    }
    qsizetype Retries() const { return Messages.filter(u"秒后重写整个结果表"_s).size(); }

    TDataTable Table;
    TResultStore Store;
    TResultStore::TOpenResult Opened;
    QStringList Messages;
    QSignalSpy Stopped{&Store, &TResultStore::SavingStopped};
};

QStringList SavedValues(const QString &folder)
{
    TDataTable table;
    BuildResultTable(table);
    TResultStore store(folder);
    EXPECT_EQ(store.Open(table).State, TResultStore::TOpenState::Loaded);
    return ColumnValues(table, u"F1"_s);
}

} // namespace

TEST(ResultSaveFailure, AFailingSaveIsRetriedAFewTimesAsTheWholeTableThenGivenUp)
{
    QTemporaryDir dir;
    QStringList before;
    {
        TFailingStore side(dir.path());
        ASSERT_EQ(side.Opened.State, TResultStore::TOpenState::Loaded);
        ASSERT_TRUE(side.Store.Flush());
        ASSERT_TRUE(side.Store.AllSaved());
        before = ColumnValues(side.Table, u"F1"_s);
        {
            const TFileSizeLimit full(4096);
            AddResultRow(side.Table, u"lost "_s);
            EXPECT_FALSE(side.Store.Flush());
            EXPECT_EQ(side.Retries(), 1) << side.Messages.join(u'\n').toStdString();
            EXPECT_FALSE(side.Store.AllSaved());
            EXPECT_EQ(side.Store.SavedRows(), 20);

            // Rows that come during the pause wait in the table: no whole table is queued per row.
            for (int i = 0; i < 500; ++i)
                AddResultRow(side.Table, u"more %1 "_s.arg(i));
            EXPECT_FALSE(side.Store.Flush());
            EXPECT_EQ(side.Retries(), 1);

            // Each last try writes the whole table at once; the fourth failure ends the saving.
            for (int attempt = 2; attempt <= TResultStore::MaxRetries; ++attempt) {
                EXPECT_FALSE(side.Store.Flush(true));
                EXPECT_EQ(side.Retries(), attempt);
                EXPECT_EQ(side.Stopped.count(), 0);
            }
            EXPECT_FALSE(side.Store.Flush(true));
            EXPECT_TRUE(side.Store.GaveUp());
            EXPECT_EQ(side.Stopped.count(), 1);
            EXPECT_TRUE(side.Messages.last().contains(u"不再保存"_s)) << side.Messages.last().toStdString();
        }
        // Given up is given up, even once the room is back: the run ends instead.
        const qsizetype messages = side.Messages.size();
        AddResultRow(side.Table, u"after "_s);
        EXPECT_FALSE(side.Store.Flush(true));
        EXPECT_EQ(side.Messages.size(), messages);
        EXPECT_EQ(side.Stopped.count(), 1);
        EXPECT_FALSE(side.Store.AllSaved());
    }
    // data.dat holds what was committed before the disk filled, whole, and no half-made file is left.
    EXPECT_EQ(SavedValues(dir.path()), before);
    EXPECT_EQ(QDir(dir.path()).entryList({u"data.dat.new*"_s}, QDir::Files), QStringList());
}

TEST(ResultSaveFailure, ARetryAfterTheRoomCameBackWritesEveryRow)
{
    QTemporaryDir dir;
    QStringList all;
    {
        TFailingStore side(dir.path());
        ASSERT_TRUE(side.Store.Flush());
        {
            const TFileSizeLimit full(4096);
            AddResultRow(side.Table, u"late "_s);
            EXPECT_FALSE(side.Store.Flush());
        }
        AddResultRow(side.Table, u"later "_s);
        EXPECT_TRUE(side.Store.Flush(true)) << side.Messages.join(u'\n').toStdString();
        EXPECT_TRUE(side.Store.AllSaved());
        EXPECT_EQ(side.Stopped.count(), 0);
        all = ColumnValues(side.Table, u"F1"_s);
        ASSERT_EQ(all.size(), 22);
    }
    EXPECT_EQ(SavedValues(dir.path()), all);
}

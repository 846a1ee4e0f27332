#include "ResultWriter.h"

#include <QFile>

#include <algorithm>
#include <filesystem>

using namespace Qt::StringLiterals;

namespace {

// Beyond this many waiting changes the run waits for the writer, so that a writer slower
// than the run cannot keep records uncommitted for long.
constexpr size_t MaxQueued = 200000;
// The run wakes a writer that has a transaction open only when this many changes wait: one
// wake-up per change would cost the run more than the change itself.
constexpr size_t WakeQueued = 5000;
// A writer that has fallen behind commits at this pace rather than after every change, which
// would make it fall further behind.
constexpr std::chrono::milliseconds MinTransaction{100};
// Room for rows kept between batches, at most: more is given back to the system.
constexpr size_t SpareBytes = size_t(16) << 20;

void InsertAll(TResultRowWriter &writer, const TRowChanges &rows)
{
    rows.ForEach([&writer](TRowChanges::TKind, qint64 id, const TStoredRow &row) {
        writer.Insert(id, row);
        return true;
    });
}

} // namespace

TResultWriter::TResultWriter(const QString &path, std::optional<TSqliteDb> db, const std::vector<TDataColumn> &columns,
                             qint64 savedRows)
    : FPath(path), FDb(std::move(db)), FColumns(columns), FRowCount(savedRows), FSavedRows(savedRows)
{
    if (FDb)
        FRows.emplace(*FDb, FColumns);
    FThread = std::thread([this] { Run(); });
}

TResultWriter::~TResultWriter()
{
    {
        std::lock_guard lock(FLock);
        FStop = true;
    }
    FChanged.notify_all();
    FThread.join();
}

void TResultWriter::WaitForRoom(std::unique_lock<std::mutex> &lock)
{
    FDone.wait(lock, [this] { return FQueued < MaxQueued || FStop; });
}

void TResultWriter::Enqueued()
{
    ++FQueued;
    if (FIdle || FQueued == WakeQueued) {
        FIdle = false;   // it is awake from now on: one wake-up is enough
        FChanged.notify_one();
    }
}

void TResultWriter::Push(TResultChange change)
{
    std::unique_lock lock(FLock);
    WaitForRoom(lock);
    change.Arrived = std::chrono::steady_clock::now();
    FQueue.push_back(std::move(change));
    Enqueued();
}

void TResultWriter::PushRow(TRowChanges::TKind kind, qint64 id, const TDataTable &table, int row)
{
    std::unique_lock lock(FLock);
    WaitForRoom(lock);
    // Rows join the last change while it is rows the writer has not taken yet.
    if (FQueue.empty() || FQueue.back().Kind != TResultChange::Rows) {
        TResultChange change;
        change.Kind = TResultChange::Rows;
        change.RowChanges = std::exchange(FSpare, TRowChanges());
        change.Arrived = std::chrono::steady_clock::now();
        FQueue.push_back(std::move(change));
    }
    FQueue.back().RowChanges.Add(kind, id, table, row);
    Enqueued();
}

bool TResultWriter::Flush()
{
    std::unique_lock lock(FLock);
    TResultChange flush;
    flush.Kind = TResultChange::Flush;
    flush.Ticket = FNextTicket++;
    flush.Arrived = std::chrono::steady_clock::now();
    const quint64 ticket = flush.Ticket;
    FQueue.push_back(std::move(flush));
    FFlushWaiting = true;
    FChanged.notify_one();
    FDone.wait(lock, [this, ticket] { return FDoneTicket >= ticket; });
    return !FFailed;
}

QString TResultWriter::TakeError(int *code)
{
    std::lock_guard lock(FLock);
    if (code)
        *code = FErrorCode;
    return std::exchange(FError, QString());
}

void TResultWriter::Run()
{
    std::unique_lock lock(FLock);
    for (;;) {
        // With a transaction open the writer sleeps until its commit is due, unless many
        // changes, a flush or the stop request wake it sooner.
        const auto due = [this] { return FQueued >= WakeQueued || FFlushWaiting || FStop; };
        const auto ready = [this] { return !FQueue.empty() || FStop; };
        FIdle = !FInTransaction;
        if (FInTransaction)
            FChanged.wait_until(lock, FCommitDue, due);
        else
            FChanged.wait(lock, ready);
        FIdle = false;
        FFlushWaiting = false;
        std::deque<TResultChange> batch;
        batch.swap(FQueue);
        FQueued = 0;
        const bool stop = FStop;
        FDone.notify_all();
        lock.unlock();

        quint64 flushed = 0;
        for (TResultChange &change : batch) {
            if (change.Kind == TResultChange::Flush) {
                if (FInTransaction)
                    Commit();
                flushed = change.Ticket;
                continue;
            }
            Apply(change);
            CommitIfDue();
        }
        if (FInTransaction && stop)
            Commit();
        CommitIfDue();   // woken because the commit was due, with nothing new
        TRowChanges spare = KeepRoom(batch);

        lock.lock();
        if (spare.Capacity() > FSpare.Capacity())
            FSpare = std::move(spare);
        if (flushed > 0) {
            FDoneTicket = flushed;
            FDone.notify_all();
        }
        if (stop && FQueue.empty() && !FInTransaction)
            return;
    }
}

// The largest room a batch's rows had, emptied, for the rows to come: a run's thread that
// hands over rows into room already there allocates nothing.
TRowChanges TResultWriter::KeepRoom(std::deque<TResultChange> &batch)
{
    TRowChanges room;
    for (TResultChange &change : batch)
        if (change.Kind == TResultChange::Rows && change.RowChanges.Capacity() > room.Capacity()
            && change.RowChanges.Capacity() <= SpareBytes)
            room = std::move(change.RowChanges);
    batch.clear();
    room.Clear();
    return room;
}

void TResultWriter::Apply(TResultChange &change)
{
    if (FFailed && change.Kind != TResultChange::Reset)
        return;   // the owner writes the whole table again after a failure
    try {
        switch (change.Kind) {
        case TResultChange::Rows:
            ApplyRows(change.RowChanges, change.Arrived);
            break;
        case TResultChange::Attributes:
            Begin(change.Arrived);
            WriteColumnAttributes(*FDb, change.Columns);
            FColumns = change.Columns;
            break;
        case TResultChange::Reset:
            ApplyReset(change);
            break;
        case TResultChange::Flush:
            break;
        }
    } catch (const TSqliteError &error) {
        Fail(error.Message(), error.Code());
    } catch (const TStoreError &error) {
        Fail(error.Message(), 0);
    }
}

void TResultWriter::ApplyRows(const TRowChanges &rows, std::chrono::steady_clock::time_point arrived)
{
    rows.ForEach([&](TRowChanges::TKind kind, qint64 id, const TStoredRow &row) {
        Begin(arrived);
        switch (kind) {
        case TRowChanges::Insert:
            FRows->Insert(id, row);
            ++FRowCount;
            break;
        case TRowChanges::Update:
            FRows->Update(id, row);
            break;
        case TRowChanges::Delete:
            FRows->Delete(id);
            --FRowCount;
            break;
        }
        CommitIfDue();
        return !FFailed;   // after a failed commit the rest waits for the whole table
    });
}

void TResultWriter::CommitIfDue()
{
    if (FInTransaction && std::chrono::steady_clock::now() >= FCommitDue)
        Commit();
}

void TResultWriter::ApplyReset(TResultChange &change)
{
    if (change.NewFile || !FDb || FFailed) {
        WriteNewFile(change);
        return;
    }
    Begin(change.Arrived);
    FRows.reset();
    CreateResultSchema(*FDb, change.Columns);
    FColumns = change.Columns;
    FRows.emplace(*FDb, FColumns);
    InsertAll(*FRows, change.RowChanges);
    FRowCount = qint64(change.RowChanges.Count());
}

// The whole table into a new file beside data.dat, renamed over it once complete: how the
// file is first made, how the earlier saved form is replaced and how a failed file is mended.
void TResultWriter::WriteNewFile(TResultChange &change)
{
    if (FInTransaction) {
        FInTransaction = false;
        try {
            FDb->Exec("ROLLBACK");
        } catch (const TSqliteError &) {
            // The connection is closed next; what it held is written again below.
        }
    }
    FRows.reset();
    FDb.reset();
    const QString fresh = FPath + u".new"_s;
    QFile::remove(fresh);
    QFile::remove(fresh + u"-journal"_s);
    try {
        TSqliteDb db(fresh, false);
        db.Exec("BEGIN");
        CreateResultSchema(db, change.Columns);
        TResultRowWriter rows(db, change.Columns);
        InsertAll(rows, change.RowChanges);
        db.Exec("COMMIT");
    } catch (const TStoreError &) {
        // On a full disk the part written would keep taking the room the next try needs.
        QFile::remove(fresh);
        QFile::remove(fresh + u"-journal"_s);
        throw;
    }
    // A log left by the old file must not be replayed into the new one.
    QFile::remove(FPath + u"-wal"_s);
    QFile::remove(FPath + u"-shm"_s);
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(fresh.toStdU16String()), std::filesystem::path(FPath.toStdU16String()),
                            error);
    if (error)
        throw TSqliteError(0, u"%1: %2"_s.arg(FPath, QString::fromStdString(error.message())));
    FDb.emplace(FPath, false);
    PrepareForWriting(*FDb);
    FColumns = change.Columns;
    FRows.emplace(*FDb, FColumns);
    FRowCount = qint64(change.RowChanges.Count());
    FSavedRows = FRowCount;
    FFailed = false;
}

void TResultWriter::Begin(std::chrono::steady_clock::time_point arrived)
{
    if (FInTransaction)
        return;
    if (!FDb)
        throw TResultFileError(FPath + u": 文件尚未建立"_s);
    FDb->Exec("BEGIN");
    FInTransaction = true;
    FCommitDue = std::max(arrived + CommitDelay, std::chrono::steady_clock::now() + MinTransaction);
}

void TResultWriter::Commit()
{
    try {
        FDb->Exec("COMMIT");
        FInTransaction = false;
        FSavedRows = FRowCount;
    } catch (const TSqliteError &error) {
        Fail(error.Message(), error.Code());
    }
}

void TResultWriter::Fail(const QString &message, int code)
{
    if (FInTransaction && FDb) {
        try {
            FDb->Exec("ROLLBACK");
        } catch (const TSqliteError &) {
            // Nothing more to undo: SQLite rolls back by itself when a commit fails.
        }
    }
    FInTransaction = false;
    FRowCount = FSavedRows;
    FFailed = true;
    std::lock_guard lock(FLock);
    FError = message;
    FErrorCode = code;
}

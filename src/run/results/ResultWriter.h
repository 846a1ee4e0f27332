#pragma once

#include "ResultFile.h"
#include "Sqlite.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

// One change for data.dat, as the run's thread hands it over.
struct TResultChange
{
    enum TKind { Rows, Attributes, Reset, Flush };
    TKind Kind = Flush;
    // Rows: the row changes, in order; Reset: every row, as inserts with their ids.
    TRowChanges RowChanges;
    // Attributes and Reset: the columns; Reset: whether the file is written anew beside
    // data.dat and renamed over it.
    std::vector<TDataColumn> Columns;
    bool NewFile = false;
    std::chrono::steady_clock::time_point Arrived;   // when handed over; Rows: the first row
    quint64 Ticket = 0;
};

// Writes the changes of one data.dat on its own thread, so that SQLite's work does not slow
// the run: each change is committed at most CommitDelay after it was handed over (a writer that
// has fallen behind commits a little after it gets to it, to catch up), and at once on Flush.
// Row changes handed over one by one are packed together: the run's thread pays for a lock and
// a copy of the row, the writer's for everything else. A failure rolls back the open
// transaction and is kept for the owner, and changes are dropped until a Reset writes the
// whole table again.
class TResultWriter
{
public:
    static constexpr std::chrono::milliseconds CommitDelay{500};

    // db is the open connection of an existing data.dat, or none when the first change is a
    // Reset that creates the file.
    TResultWriter(const QString &path, std::optional<TSqliteDb> db, const std::vector<TDataColumn> &columns,
                  qint64 savedRows);
    ~TResultWriter();

    void Push(TResultChange change);
    // One row change, the row read from table now (none for a delete).
    void PushRow(TRowChanges::TKind kind, qint64 id, const TDataTable &table, int row);
    // Waits until everything handed over before is committed; false when the writer failed.
    bool Flush();
    // A failure not yet taken, and SQLite's result code for it (0: not SQLite's); empty when
    // there is none.
    QString TakeError(int *code = nullptr);
    bool Failed() const { return FFailed; }
    // Rows data.dat holds as of its last commit.
    qint64 SavedRows() const { return FSavedRows; }

private:
    void Run();
    void Apply(TResultChange &change);
    void ApplyRows(const TRowChanges &rows, std::chrono::steady_clock::time_point arrived);
    void CommitIfDue();
    static TRowChanges KeepRoom(std::deque<TResultChange> &batch);
    void WaitForRoom(std::unique_lock<std::mutex> &lock);
    void Enqueued();
    void ApplyReset(TResultChange &change);
    void WriteNewFile(TResultChange &change);
    void Begin(std::chrono::steady_clock::time_point arrived);
    void Commit();
    void Fail(const QString &message, int code);

    QString FPath;
    std::optional<TSqliteDb> FDb;
    std::optional<TResultRowWriter> FRows;
    std::vector<TDataColumn> FColumns;
    bool FInTransaction = false;
    std::chrono::steady_clock::time_point FCommitDue;
    qint64 FRowCount = 0;

    std::mutex FLock;
    std::condition_variable FChanged;   // to the writer: changes or the stop request
    std::condition_variable FDone;      // to the owner: a flush done, room in the queue
    std::deque<TResultChange> FQueue;
    size_t FQueued = 0;             // changes in FQueue, each row change counted
    TRowChanges FSpare;             // emptied by the writer, its room kept for the next rows
    quint64 FNextTicket = 1;
    quint64 FDoneTicket = 0;
    bool FStop = false;
    bool FIdle = false;           // waiting with no transaction open: the next change wakes it
    bool FFlushWaiting = false;
    QString FError;
    int FErrorCode = 0;
    std::atomic<bool> FFailed{false};
    std::atomic<qint64> FSavedRows{0};
    std::thread FThread;
};

#pragma once

#include "DataTable.h"

#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

class TResultWriter;

// The result folder of a rule: "data/" + rule id under the program folder.
QString ResultFolder(const QString &ruleId);

// A rule's data.dat kept in step with its result table: Open loads what was saved, and from
// then on every row added, changed or removed (and every change of the columns) goes to the
// file as it happens, committed within a second, through a writer thread. One store per rule
// at a time: a second one, in this process or another, finds the rule's results in use and
// writes nothing. A write that fails is tried again, as the whole table, a few times with a
// growing pause; then the store gives up (SavingStopped) and the table stays only in memory.
class TResultStore : public QObject
{
    Q_OBJECT
public:
    enum class TOpenState {
        Loaded,      // data.dat read (or there was none yet)
        Damaged,     // data.dat unreadable: kept aside (Aside), the table starts empty
        DamagedLeft, // data.dat unreadable and left as it is, as asked: nothing followed
        InUse,       // another window or program writes this rule's results (Holder)
        Unwritable,  // the results cannot be written (full disk, read-only): nothing followed
    };
    struct TOpenResult
    {
        TOpenState State = TOpenState::Loaded;
        QString Message;   // for the run log; empty when all went well
        QString Holder;    // InUse: who holds the rule's results, when the lock file tells
        QString Aside;     // Damaged: the name data.dat was kept under
        int Salvaged = -1; // Damaged and salvaged: the rows read from it into the table
    };
    enum class TOnDamaged {
        SetAside,   // keep it aside and start empty
        Leave,      // leave it where it is and open nothing (DamagedLeft)
        Salvage,    // keep it aside and start with every row of it that can still be read
    };
    struct TOpenOptions
    {
        // How long to wait for a store elsewhere to let the rule's results go.
        std::chrono::milliseconds LockWait{0};
        TOnDamaged OnDamaged = TOnDamaged::SetAside;
    };
    // Whole-table writes after a failed write, before the store gives up, and the pause
    // before the first of them (doubled for each next one).
    static constexpr int MaxRetries = 3;
    static constexpr std::chrono::milliseconds FirstRetryPause{1000};

    explicit TResultStore(const QString &folder, QObject *parent = nullptr);
    ~TResultStore() override;

    QString Folder() const { return FFolder; }
    QString DataFile() const;

    // Loads data.dat into table (which has the rule's columns) and follows the table from then
    // on. The table must outlive the store or Close must come first.
    TOpenResult Open(TDataTable &table, const TOpenOptions &options);
    TOpenResult Open(TDataTable &table);
    bool IsWriting() const { return FWriter != nullptr; }
    // Commits everything now; false (with Message) when data.dat could not be written, in
    // which case the whole table is written again when its pause is over. A last flush tries
    // that at once (a run that ends has no later moment).
    bool Flush(bool last = false);
    // Reports a failure of the writer through Message, once, and plans the next try.
    void ReportProblems();
    // The store gave up writing after its retries: what the table holds beyond SavedRows is
    // not in data.dat.
    bool GaveUp() const { return FGaveUp; }
    // Every row of the table is in data.dat, as of the last commit.
    bool AllSaved() const;
    // Flushes, stops following the table and lets another store have the rule.
    void Close();
    // Rows data.dat holds as of its last commit.
    qint64 SavedRows() const;

signals:
    void Message(const QString &text);
    // Emitted once, when the store gives up writing.
    void SavingStopped();

private:
    void Follow();
    void Unfollow();
    bool SyncColumns();
    void PushReset(bool newFile);
    void OnRowAdded(int row);
    void OnRowChanged(int row);
    void OnRowRemoved(int row);
    void OnRowsReset();
    void OnColumnsChanged();
    QString SetAside();
    bool RetryDue() const;
    void Failed(const QString &error, int code);

    QString FFolder;
    QLockFile FLock;
    TDataTable *FTable = nullptr;
    std::unique_ptr<TResultWriter> FWriter;
    std::vector<TDataColumn> FColumns;   // as data.dat has them
    std::vector<qint64> FRowIds;         // data.dat's id of each table row, in stored order
    qint64 FNextId = 1;
    bool FColumnsDirty = false;
    bool FPendingNewFile = false;        // the earlier saved form, replaced at the first save
    bool FResyncNeeded = false;
    int FFailures = 0;                   // failed writes since the last one that went through
    std::chrono::steady_clock::time_point FRetryAt;
    bool FLastTry = false;               // the last flush writes the table whatever the pause
    bool FGaveUp = false;
    std::vector<QMetaObject::Connection> FConnections;
};

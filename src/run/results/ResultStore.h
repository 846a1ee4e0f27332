#pragma once

#include "DataTable.h"

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class TResultWriter;

// The result folder of a rule: "data/" + rule id under the program folder.
QString ResultFolder(const QString &ruleId);

// A rule's data.dat kept in step with its result table: Open loads what was saved, and from
// then on every row added, changed or removed (and every change of the columns) goes to the
// file as it happens, committed within a second, through a writer thread. One store per rule
// at a time: a second one, in this process or another, finds the rule's results in use and
// writes nothing.
class TResultStore : public QObject
{
    Q_OBJECT
public:
    enum class TOpenState {
        Loaded,    // data.dat read (or there was none yet)
        Damaged,   // data.dat unreadable: kept aside, the table starts empty
        InUse,     // another window or program writes this rule's results
    };
    struct TOpenResult
    {
        TOpenState State = TOpenState::Loaded;
        QString Message;   // for the run log; empty when all went well
    };

    explicit TResultStore(const QString &folder, QObject *parent = nullptr);
    ~TResultStore() override;

    QString Folder() const { return FFolder; }
    QString DataFile() const;

    // Loads data.dat into table (which has the rule's columns) and follows the table from then
    // on. The table must outlive the store or Close must come first.
    TOpenResult Open(TDataTable &table);
    bool IsWriting() const { return FWriter != nullptr; }
    // Commits everything now; false (with Message) when data.dat could not be written, in
    // which case the whole table is written again at the next Flush.
    bool Flush();
    // Reports a failure of the writer through Message, once.
    void ReportProblems();
    // Flushes, stops following the table and lets another store have the rule.
    void Close();
    // Rows data.dat holds as of its last commit.
    qint64 SavedRows() const;

signals:
    void Message(const QString &text);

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
    std::vector<QMetaObject::Connection> FConnections;
};

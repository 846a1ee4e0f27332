#include "ResultStore.h"

#include "ProgramFolder.h"
#include "ResultFile.h"
#include "ResultLoad.h"
#include "ResultWriter.h"
#include "SafeFile.h"
#include "StoreError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

bool SameLayout(const std::vector<TDataColumn> &a, const std::vector<TDataColumn> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t c = 0; c < a.size(); ++c)
        if (a[c].Name != b[c].Name || a[c].Type != b[c].Type)
            return false;
    return true;
}

bool SameAttributes(const std::vector<TDataColumn> &a, const std::vector<TDataColumn> &b)
{
    for (size_t c = 0; c < a.size(); ++c)
        if (a[c].Size != b[c].Size || a[c].Title != b[c].Title || a[c].Width != b[c].Width
            || a[c].Visible != b[c].Visible)
            return false;
    return true;
}

} // namespace

QString ResultFolder(const QString &ruleId)
{
    return ProgramFile(u"data/"_s + ruleId);
}

TResultStore::TResultStore(const QString &folder, QObject *parent)
    : QObject(parent), FFolder(folder), FLock(QDir(folder).filePath(u"data.dat.lock"_s))
{
    // Only a lock whose process is gone is stale; a long run keeps its lock however old.
    FLock.setStaleLockTime(0);
}

TResultStore::~TResultStore()
{
    Close();
}

QString TResultStore::DataFile() const
{
    return QDir(FFolder).filePath(u"data.dat"_s);
}

TResultStore::TOpenResult TResultStore::Open(TDataTable &table)
{
    TOpenResult result;
    QDir().mkpath(FFolder);
    if (!FLock.tryLock(0)) {
        result.State = TOpenState::InUse;
        result.Message = u"该规则的采集结果正被另一个窗口或程序使用，本窗口采集的结果不会保存。"_s;
        return result;
    }
    FTable = &table;
    const QString path = DataFile();
    TLoadedResults loaded;
    QString failure;
    try {
        loaded = LoadResults(path, table, false);
    } catch (const TStoreError &error) {
        failure = error.Message();
    } catch (const TFileError &error) {
        failure = error.Reason();
    }
    if (!failure.isEmpty()) {
        const QString aside = SetAside();
        if (aside.isEmpty()) {
            result.State = TOpenState::InUse;
            result.Message = u"采集结果文件 data.dat 无法读取（%1），也无法改名保存，本窗口采集的结果不会保存。"_s.arg(failure);
            FTable = nullptr;
            FLock.unlock();
            return result;
        }
        result.State = TOpenState::Damaged;
        result.Message = u"采集结果文件 data.dat 无法读取（%1），已改名保存为 %2，本次从空表开始。"_s.arg(failure, aside);
        loaded = TLoadedResults();
    }

    std::optional<TSqliteDb> db;
    if (!loaded.RowIds.empty() || (!loaded.Legacy && !loaded.FileColumns.empty())) {
        try {
            db.emplace(path, false);
            PrepareForWriting(*db);
        } catch (const TSqliteError &error) {
            result.State = TOpenState::InUse;
            result.Message = u"采集结果文件 data.dat 无法写入（%1），本窗口采集的结果不会保存。"_s.arg(error.Message());
            FTable = nullptr;
            FLock.unlock();
            return result;
        }
        FColumns = loaded.FileColumns;
        FRowIds = loaded.RowIds;
        FNextId = FRowIds.empty() ? 1 : FRowIds.back() + 1;
        FColumnsDirty = true;   // the rule's columns may differ from the saved ones
    } else {
        // Nothing saved in the current form yet: the file is made, whole, at the first save.
        FPendingNewFile = true;
    }
    FWriter = std::make_unique<TResultWriter>(path, std::move(db), FColumns, qint64(FRowIds.size()));
    Follow();
    return result;
}

void TResultStore::Follow()
{
    FConnections = {
        connect(FTable, &TDataTable::StoredRowAdded, this, &TResultStore::OnRowAdded),
        connect(FTable, &TDataTable::StoredRowChanged, this, &TResultStore::OnRowChanged),
        connect(FTable, &TDataTable::StoredRowRemoved, this, &TResultStore::OnRowRemoved),
        connect(FTable, &TDataTable::StoredRowsReset, this, &TResultStore::OnRowsReset),
        connect(FTable, &TDataTable::ColumnsChanged, this, &TResultStore::OnColumnsChanged),
        connect(FTable, &QObject::destroyed, this, [this] {
            FTable = nullptr;
            Close();
        }),
    };
}

void TResultStore::Unfollow()
{
    for (const QMetaObject::Connection &connection : FConnections)
        disconnect(connection);
    FConnections.clear();
}

void TResultStore::PushReset(bool newFile)
{
    TResultChange change;
    change.Kind = TResultChange::Reset;
    change.NewFile = newFile || FPendingNewFile || FResyncNeeded;
    change.Columns = TableColumns(*FTable);
    const int rows = FTable->Active() ? FTable->RecordCount() : 0;
    FRowIds.clear();
    for (int row = 0; row < rows; ++row) {
        change.RowChanges.Add(TRowChanges::Insert, row + 1, *FTable, row);
        FRowIds.push_back(row + 1);
    }
    FNextId = rows + 1;
    FColumns = change.Columns;
    FColumnsDirty = false;
    FPendingNewFile = false;
    FResyncNeeded = false;
    FWriter->Push(std::move(change));
}

// Before a row change goes out: a file still to be made, or columns that changed since the
// last change, are written first. True when that wrote the whole table, the change included.
bool TResultStore::SyncColumns()
{
    if (!FTable)
        return false;
    if (FPendingNewFile || FResyncNeeded) {
        PushReset(true);
        return true;
    }
    if (!FColumnsDirty)
        return false;
    FColumnsDirty = false;
    const std::vector<TDataColumn> current = TableColumns(*FTable);
    if (!SameLayout(current, FColumns)) {
        PushReset(false);
        return true;
    }
    if (!SameAttributes(current, FColumns)) {
        TResultChange change;
        change.Kind = TResultChange::Attributes;
        change.Columns = current;
        FColumns = current;
        FWriter->Push(std::move(change));
    }
    return false;
}

void TResultStore::OnRowAdded(int row)
{
    if (SyncColumns())
        return;
    const qint64 id = FNextId++;
    FRowIds.insert(FRowIds.begin() + row, id);
    FWriter->PushRow(TRowChanges::Insert, id, *FTable, row);
}

void TResultStore::OnRowChanged(int row)
{
    if (SyncColumns())
        return;
    FWriter->PushRow(TRowChanges::Update, FRowIds[size_t(row)], *FTable, row);
}

void TResultStore::OnRowRemoved(int row)
{
    const qint64 id = FRowIds[size_t(row)];
    FRowIds.erase(FRowIds.begin() + row);
    if (SyncColumns())
        return;
    FWriter->PushRow(TRowChanges::Delete, id, *FTable, row);
}

void TResultStore::OnRowsReset()
{
    PushReset(false);
}

void TResultStore::OnColumnsChanged()
{
    FColumnsDirty = true;
}

bool TResultStore::Flush()
{
    if (!FWriter)
        return true;
    SyncColumns();
    const bool written = FWriter->Flush();
    ReportProblems();
    return written;
}

void TResultStore::ReportProblems()
{
    if (!FWriter)
        return;
    const QString error = FWriter->TakeError();
    if (FWriter->Failed())
        FResyncNeeded = true;
    if (!error.isEmpty())
        emit Message(u"保存采集结果失败（%1），将在下一页结束或关闭窗口时重写整个结果表。"_s.arg(error));
}

void TResultStore::Close()
{
    if (!FWriter)
        return;
    Flush();
    Unfollow();
    FWriter.reset();
    FTable = nullptr;
    FLock.unlock();
}

qint64 TResultStore::SavedRows() const
{
    return FWriter ? FWriter->SavedRows() : 0;
}

// A file that cannot be read is never overwritten: it moves aside under a name with the time,
// its write-ahead log with it, and the run starts a new file.
QString TResultStore::SetAside()
{
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    QString aside = DataFile() + u".damaged-"_s + stamp;
    for (int n = 2; QFile::exists(aside); ++n)
        aside = DataFile() + u".damaged-"_s + stamp + u'-' + QString::number(n);
    if (!QFile::rename(DataFile(), aside))
        return QString();
    QFile::rename(DataFile() + u"-wal"_s, aside + u"-wal"_s);
    QFile::remove(DataFile() + u"-shm"_s);
    return QFileInfo(aside).fileName();
}

#include "ResultStore.h"

#include "ProgramFolder.h"
#include "ResultFile.h"
#include "ResultLoad.h"
#include "ResultWriter.h"
#include "SafeFile.h"
#include "SaveProblem.h"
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
    return Open(table, TOpenOptions());
}

TResultStore::TOpenResult TResultStore::Open(TDataTable &table, const TOpenOptions &options)
{
    TOpenResult result;
    QDir().mkpath(FFolder);
    auto refuse = [&](TOpenState state, const QString &message) {
        result.State = state;
        result.Message = message;
        FTable = nullptr;
        if (FLock.isLocked())
            FLock.unlock();
        return result;
    };
    if (!FLock.tryLock(int(options.LockWait.count()))) {
        if (FLock.error() == QLockFile::LockFailedError) {
            result.Holder = LockHolder(FLock.fileName());
            const QString holder = result.Holder.isEmpty() ? QString() : u"（"_s + result.Holder + u"）"_s;
            return refuse(TOpenState::InUse,
                          u"该规则的采集结果正被另一个窗口或程序使用%1，本窗口采集的结果不会保存。"_s.arg(holder));
        }
        // The lock file could not even be made: the folder takes no writing at all.
        const QString cause = StorageProblem(FFolder);
        return refuse(TOpenState::Unwritable, u"采集结果无法保存（%1：无法建立 %2），本窗口采集的结果不会保存。"_s.arg(
                                                  cause.isEmpty() ? u"无法写入"_s : cause, FLock.fileName()));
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
        // A file that cannot be read for want of room or of the right to write is not damaged.
        if (const QString cause = StorageProblem(FFolder); !cause.isEmpty())
            return refuse(TOpenState::Unwritable,
                          u"采集结果无法保存（%1：data.dat 无法打开：%2），本窗口采集的结果不会保存。"_s.arg(cause, failure));
        int salvaged = -1;
        if (options.OnDamaged == TOnDamaged::Salvage) {
            // Read before the file moves, so that a file with nothing to salvage stays as it was.
            try {
                salvaged = SalvageResults(path, table);
            } catch (const TStoreError &error) {
                return refuse(TOpenState::DamagedLeft,
                              u"采集结果文件 %1 已损坏（%2），其中没有可读的记录（%3）。"_s.arg(path, failure, error.Message()));
            }
        }
        if (options.OnDamaged == TOnDamaged::Leave)
            return refuse(TOpenState::DamagedLeft, u"采集结果文件 %1 已损坏，无法读取（%2）。"_s.arg(path, failure));
        const QString aside = SetAside();
        if (aside.isEmpty())
            return refuse(TOpenState::Unwritable,
                          u"采集结果文件 data.dat 无法读取（%1），也无法改名保存，本窗口采集的结果不会保存。"_s.arg(failure));
        result.State = TOpenState::Damaged;
        result.Aside = aside;
        result.Salvaged = salvaged;
        result.Message = salvaged >= 0
                             ? u"采集结果文件 data.dat 已损坏（%1），已改名保存为 %2，其中可读的 %3 条记录写入新的 data.dat。"_s.arg(failure, aside).arg(salvaged)
                             : u"采集结果文件 data.dat 无法读取（%1），已改名保存为 %2，本次从空表开始。"_s.arg(failure, aside);
        // Salvaged rows are the table's own from here on: the new file is made of them.
        loaded = TLoadedResults();
    }

    std::optional<TSqliteDb> db;
    if (!loaded.RowIds.empty() || (!loaded.Legacy && !loaded.FileColumns.empty())) {
        try {
            db.emplace(path, false);
            PrepareForWriting(*db);
        } catch (const TSqliteError &error) {
            const QString cause = StorageProblem(FFolder);
            return refuse(TOpenState::Unwritable, u"采集结果文件 data.dat 无法写入（%1%2），本窗口采集的结果不会保存。"_s.arg(
                                                      cause.isEmpty() ? QString() : cause + u"："_s, error.Message()));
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
// last change, are written first. True when that wrote the whole table, the change included,
// or when the change waits for the whole table to be written after a failure.
bool TResultStore::SyncColumns()
{
    if (!FTable || FGaveUp)
        return true;
    if (FResyncNeeded) {
        // Until the pause is over the rows stay in the table only: a copy of the whole table
        // queued at every row would make a store that keeps failing eat memory.
        if (RetryDue())
            PushReset(true);
        return true;
    }
    if (FPendingNewFile) {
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

bool TResultStore::Flush(bool last)
{
    if (!FWriter)
        return true;
    FLastTry = last;
    SyncColumns();
    FLastTry = false;
    const bool written = FWriter->Flush();
    ReportProblems();
    return written && !FResyncNeeded && !FGaveUp;
}

bool TResultStore::RetryDue() const
{
    return FLastTry || std::chrono::steady_clock::now() >= FRetryAt;
}

void TResultStore::ReportProblems()
{
    if (!FWriter || FGaveUp)
        return;
    int code = 0;
    const QString error = FWriter->TakeError(&code);
    if (!error.isEmpty())
        Failed(error, code);
    else if (!FWriter->Failed() && !FResyncNeeded)
        FFailures = 0;
}

void TResultStore::Failed(const QString &error, int code)
{
    const QString cause = SaveProblem(FFolder, code);
    const QString why = cause.isEmpty() ? error : cause + u"："_s + error;
    if (!FWriter->Failed()) {
        // A failure the writer has already mended by writing the whole table since.
        emit Message(u"保存采集结果失败（%1），已重写整个结果表。"_s.arg(why));
        return;
    }
    ++FFailures;
    if (FFailures > MaxRetries) {
        FGaveUp = true;
        FResyncNeeded = false;
        emit Message(u"保存采集结果失败（%1），已重试 %2 次，不再保存：已采集的记录只在本窗口中，请导出。"_s.arg(why).arg(MaxRetries));
        emit SavingStopped();
        return;
    }
    const auto pause = FirstRetryPause * (1 << (FFailures - 1));
    FRetryAt = std::chrono::steady_clock::now() + pause;
    FResyncNeeded = true;
    emit Message(u"保存采集结果失败（%1），%2 秒后重写整个结果表（第 %3 次，共 %4 次）。"_s.arg(why)
                     .arg(double(pause.count()) / 1000.0)
                     .arg(FFailures)
                     .arg(MaxRetries));
}

void TResultStore::Close()
{
    if (!FWriter)
        return;
    Flush(true);
    Unfollow();
    FWriter.reset();
    FTable = nullptr;
    FLock.unlock();
}

bool TResultStore::AllSaved() const
{
    if (!FWriter || FGaveUp || FResyncNeeded || FWriter->Failed())
        return false;
    const int rows = FTable && FTable->Active() ? FTable->RecordCount() : 0;
    // A file still to be made holds nothing yet, which is all of an empty table.
    return FPendingNewFile ? rows == 0 : FWriter->SavedRows() == rows;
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
    // A log with something in it goes with its file; an empty one is only what opening it made.
    const QString log = DataFile() + u"-wal"_s;
    if (QFileInfo(log).size() > 0)
        QFile::rename(log, aside + u"-wal"_s);
    else
        QFile::remove(log);
    QFile::remove(DataFile() + u"-shm"_s);
    return QFileInfo(aside).fileName();
}

/*
 * Turns a failed save into a short cause for the run log, checking the folder's disk and folder
 * first (read-only, under 64 KiB free, not writable) and SQLite's result code only after that. It
 * also describes who holds a lock file, using the process id, application and host recorded in it.
 */
#include "SaveProblem.h"

#include <QFileInfo>
#include <QLockFile>
#include <QStorageInfo>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Less room than this beside a write that failed is a full disk: SQLite needs a few pages
// for a commit, a lock file one block.
constexpr qint64 FullBelowBytes = 64 * 1024;

} // namespace

QString StorageProblem(const QString &folder)
{
    const QStorageInfo storage(folder);
    if (storage.isValid()) {
        if (storage.isReadOnly())
            return u"磁盘只读"_s;
        // A negative bytesAvailable means the size is unknown, so no verdict on room is drawn from
        // it.
        if (storage.bytesAvailable() >= 0 && storage.bytesAvailable() < FullBelowBytes)
            return u"磁盘已满"_s;
    }
    const QFileInfo info(folder);
    if (info.exists() && !info.isWritable())
        return u"文件夹不可写入"_s;
    return QString();
}

QString SaveProblem(const QString &folder, int sqliteCode)
{
    if (const QString problem = StorageProblem(folder); !problem.isEmpty())
        return problem;
    // Masking to the low byte turns SQLite's extended result codes, which TSqliteDb switches on,
    // into their primary codes, so every busy variant matches SQLITE_BUSY.
    switch (sqliteCode & 0xff) {
    case SQLITE_FULL: return u"磁盘已满"_s;
    case SQLITE_READONLY: return u"磁盘只读"_s;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return u"文件被锁定"_s;
    default: return QString();
    }
}

QString LockHolder(const QString &lockFile)
{
    QLockFile lock(lockFile);
    qint64 pid = 0;
    QString host;
    QString application;
    // A lock file that is missing or unreadable, or a process id of zero or less, tells nothing.
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0)
        return QString();
    QStringList about;
    if (!application.isEmpty())
        about.append(application);
    if (!host.isEmpty())
        about.append(u"主机 "_s + host);
    return u"进程 %1"_s.arg(pid) + (about.isEmpty() ? QString() : u"（"_s + about.join(u"，"_s) + u"）"_s);
}

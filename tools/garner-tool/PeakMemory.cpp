#include "PeakMemory.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <algorithm>
#include <chrono>
#include <unistd.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Reading a process's proportional set size walks all its mappings, which for a browser's
// process costs milliseconds: twice a second keeps the sampling to a few per cent of a core.
constexpr int SampleMs = 500;

QByteArray ReadProcFile(const QString &path)
{
    QFile file(path);
    // /proc files report no size; read until the end.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The parent of a process, from /proc/PID/stat: "pid (name) state ppid ...", where the name
// may hold spaces and parentheses, so the fields are counted from the last ')'.
qint64 ParentOf(const QString &pid)
{
    const QByteArray stat = ReadProcFile(u"/proc/"_s + pid + u"/stat"_s);
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : -1;
}

// Kibibytes after a "Name:" line of a /proc status-like file; -1 when it is not there.
qint64 KiBField(const QByteArray &text, const QByteArray &name)
{
    const QByteArray lineStart = QByteArray("\n").append(name);
    const qsizetype at = text.startsWith(name) ? 0 : text.indexOf(lineStart);
    if (at < 0)
        return -1;
    const qsizetype start = at + (at == 0 ? 0 : 1) + name.size();
    const qsizetype end = text.indexOf('\n', start);
    return text.mid(start, end < 0 ? -1 : end - start).trimmed().split(' ').value(0).toLongLong();
}

qint64 ProcessBytes(qint64 pid)
{
    const QString folder = u"/proc/"_s + QString::number(pid);
    qint64 kib = KiBField(ReadProcFile(folder + u"/smaps_rollup"_s), "Pss:");
    if (kib < 0)
        kib = KiBField(ReadProcFile(folder + u"/status"_s), "VmRSS:");
    return kib < 0 ? 0 : kib * 1024;
}

} // namespace

QList<qint64> ProcessTree(qint64 rootPid)
{
    QHash<qint64, QList<qint64>> children;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (isPid)
            children[ParentOf(entry)].append(pid);
    }
    if (children.isEmpty())
        return {};
    QList<qint64> tree;
    QList<qint64> pending = {rootPid};
    while (!pending.isEmpty()) {
        const qint64 pid = pending.takeLast();
        tree.append(pid);
        pending.append(children.value(pid));
    }
    return tree;
}

qint64 ProcessTreeBytes(qint64 rootPid)
{
    const QList<qint64> tree = ProcessTree(rootPid);
    if (tree.isEmpty())
        return -1;
    qint64 bytes = 0;
    for (const qint64 pid : tree)
        bytes += ProcessBytes(pid);
    return bytes;
}

void EndStoppedProcesses(qint64 rootPid)
{
    for (const qint64 pid : ProcessTree(rootPid)) {
        const QByteArray stat = ReadProcFile(u"/proc/%1/stat"_s.arg(pid));
        const qsizetype state = stat.lastIndexOf(')') + 2;
        if (pid != rootPid && state > 1 && state < stat.size() && (stat.at(state) == 'T' || stat.at(state) == 't'))
            ::kill(pid_t(pid), SIGKILL);
    }
}

TPeakMemory::TPeakMemory()
    : FSampler([this] { Sample(); })
{
}

TPeakMemory::~TPeakMemory()
{
    {
        std::lock_guard lock(FLock);
        FDone = true;
    }
    FWake.notify_all();
    FSampler.join();
}

void TPeakMemory::Sample()
{
    const qint64 self = qint64(::getpid());
    std::unique_lock lock(FLock);
    while (!FDone) {
        lock.unlock();
        const qint64 bytes = ProcessTreeBytes(self);
        lock.lock();
        FPeak = std::max(FPeak, bytes);
        FWake.wait_for(lock, std::chrono::milliseconds(SampleMs), [this] { return FDone; });
    }
}

int TPeakMemory::PeakMiB()
{
    std::lock_guard lock(FLock);
    return FPeak < 0 ? -1 : int((FPeak + 512 * 1024) / (1024 * 1024));
}

#pragma once

#include <QString>

// Why results cannot be written into folder, as the run log says it: "磁盘已满" when the disk
// holding it has (almost) no room left, "磁盘只读" when it is mounted read-only, "文件夹不可写入"
// when the folder refuses writing; empty when none of these holds (the cause is then only in
// the error's own words).
QString StorageProblem(const QString &folder);
// The same, also from the result code of the SQLite call that failed: the room a failed write
// took may be free again by the time the folder is looked at.
QString SaveProblem(const QString &folder, int sqliteCode);

// The holder of a rule's result lock, from the lock file: "进程 1234（garner-tool，主机 h）";
// empty when the file tells nothing.
QString LockHolder(const QString &lockFile);

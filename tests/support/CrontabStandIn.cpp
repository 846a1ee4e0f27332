/*
 * Writes a shell script into a folder that acts like the crontab program, keeping the table in
 * crontab.txt beside it, and reads that file back for tests.
 */
#include "CrontabStandIn.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

QString WriteCrontabStandIn(const QString &folder)
{
    const QString path = QDir(folder).filePath(u"crontab.sh"_s);
    QFile file(path);
    // If the file cannot be opened nothing is written, yet the path is still returned.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("#!/bin/sh\n"
                   "kept=\"$(dirname \"$0\")/crontab.txt\"\n"
                   "if [ \"$1\" = -l ]; then cat \"$kept\" 2>/dev/null || { echo 'no crontab for you' >&2; exit 1; }\n"
                   "else cat > \"$kept\"; fi\n");
    file.close();
    // Owner read, write and execute, so the script can be run as a program.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QString CrontabStandInText(const QString &folder)
{
    QFile file(QDir(folder).filePath(u"crontab.txt"_s));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

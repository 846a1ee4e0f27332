#include "ProgramFolder.h"

#include "MainThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <utility>

QString ProgramFolder()
{
    const QString home = qEnvironmentVariable("GARNER_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString ProgramFile(const QString &name)
{
    return QDir(ProgramFolder()).filePath(name);
}

namespace {

QList<std::function<void()>> &Releases()
{
    static QList<std::function<void()>> releases;
    return releases;
}

} // namespace

void AddProgramFolderRelease(std::function<void()> release)
{
    RequireMainThread("AddProgramFolderRelease");
    Releases().append(std::move(release));
}

bool ReleaseProgramFolder()
{
    RequireMainThread("ReleaseProgramFolder");
    const QList<std::function<void()>> releases = std::exchange(Releases(), {});
    for (const std::function<void()> &release : releases)
        release();
    return !releases.isEmpty();
}

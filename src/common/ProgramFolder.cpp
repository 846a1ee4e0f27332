#include "ProgramFolder.h"
#include "ProgramFolderChoice.h"

#include "MainThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <utility>

using namespace Qt::StringLiterals;

QString ChooseProgramFolder(const TProgramFolderPlaces &places)
{
    if (!places.GarnerHome.isEmpty())
        return QDir(places.GarnerHome).absolutePath();
    if (places.ExecutableFolderWritable)
        return places.ExecutableFolder;
    // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored, as its absence is.
    const QString dataHome = QDir::isAbsolutePath(places.XdgDataHome)
        ? places.XdgDataHome
        : QDir(places.UserHome).filePath(u".local/share"_s);
    return QDir::cleanPath(QDir(dataHome).filePath(u"garner"_s));
}

QString ProgramFolder()
{
    TProgramFolderPlaces places;
    places.GarnerHome = qEnvironmentVariable("GARNER_HOME");
    if (!places.GarnerHome.isEmpty())
        return ChooseProgramFolder(places);
    places.ExecutableFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    places.ExecutableFolderWritable = QFileInfo(places.ExecutableFolder).isWritable();
    if (places.ExecutableFolderWritable)
        return places.ExecutableFolder;
    places.XdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    places.UserHome = QDir::homePath();
    const QString folder = ChooseProgramFolder(places);
    QDir().mkpath(folder);
    return folder;
}

QString ProgramFolderProblem()
{
    const QString folder = ProgramFolder();
    const QString shown = QDir::toNativeSeparators(folder);
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
        return u"the program folder %1 cannot be made; set GARNER_HOME to a folder Garner may write"_s.arg(shown);
    const QFileInfo info(folder);
    if (!info.isDir())
        return u"the program folder %1 is not a folder"_s.arg(shown);
    if (!info.isWritable())
        return u"the program folder %1 cannot be written (read-only); Garner keeps its rules and results there: "
               "set GARNER_HOME to a folder Garner may write"_s.arg(shown);
    return {};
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

/*
 * Decides the program folder from the environment and the executable's location, tells whether it
 * can be read or written, and keeps the hooks that let go of files held there. ProgramFolder
 * gathers its inputs one by one, stopping at the first that decides, and hands them to
 * ChooseProgramFolder, which touches nothing on the machine. ProgramFolderProblem builds its
 * messages on ProgramFolder's answer.
 */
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
    // A relative GARNER_HOME is resolved against the current folder, not the executable's.
    if (!places.GarnerHome.isEmpty())
        return QDir(places.GarnerHome).absolutePath();
    if (!places.Installed)
        return places.ExecutableFolder;
    // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored, as its absence is.
    const QString dataHome = QDir::isAbsolutePath(places.XdgDataHome)
        ? places.XdgDataHome
        : QDir(places.UserHome).filePath(u".local/share"_s);
    // Example: XDG_DATA_HOME "data" with home /home/u gives /home/u/.local/share/garner; an
    // absolute "/srv/d/" gives /srv/d/garner after cleaning.
    return QDir::cleanPath(QDir(dataHome).filePath(u"garner"_s));
}

bool IsInstalledProgramFolder(const QString &folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    // The folder is cleaned and made absolute first, so a path with ".." parts is judged by where
    // it really is.
    return QFileInfo::exists(QDir(path).filePath(QString::fromLatin1(InstalledMarkerName))) || path.startsWith(u"/usr/"_s);
}

QString ProgramFolder()
{
    TProgramFolderPlaces places;
    places.GarnerHome = qEnvironmentVariable("GARNER_HOME");
    if (!places.GarnerHome.isEmpty())
        return ChooseProgramFolder(places);
    // Without an application object there is no executable path to ask, so the current folder is
    // used.
    places.ExecutableFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    places.Installed = IsInstalledProgramFolder(places.ExecutableFolder);
    if (!places.Installed)
        return places.ExecutableFolder;
    places.XdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    places.UserHome = QDir::homePath();
    const QString folder = ChooseProgramFolder(places);
    // Only the installed case makes its folder here; mkpath's result is not checked, and
    // ProgramFolderProblem reports a folder that could not be made.
    QDir().mkpath(folder);
    return folder;
}

namespace {

// Whether mkpath could make folder: its nearest existing ancestor is a folder this user may write.
bool CanBeMade(const QString &folder)
{
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    while (!QFileInfo::exists(path)) {
        const QString parent = QFileInfo(path).path();
        // At a root the parent is the path itself: nothing on the way exists, so the folder cannot
        // be made.
        if (parent == path)
            return false;
        path = parent;
    }
    const QFileInfo existing(path);
    return existing.isDir() && existing.isWritable();
}

} // namespace

QString ProgramFolderProblem(TFolderNeed need, TMessageLanguage language)
{
    const QString folder = ProgramFolder();
    const QString shown = QDir::toNativeSeparators(folder);
    const bool chinese = language == TMessageLanguage::Chinese;
    // A reader finds a folder not made yet empty, and makes nothing; the folder must only be
    // one that can be made.
    const bool missing = !QFileInfo::exists(folder);
    // A reader only checks that the folder could be made; a writer makes it now, so the checks
    // below see it.
    if (missing && (need == TFolderNeed::Read ? !CanBeMade(folder) : !QDir().mkpath(folder)))
        return (chinese ? u"无法创建程序文件夹 %1。请将环境变量 GARNER_HOME 设为 Garner 可以写入的文件夹。"_s
                        : u"the program folder %1 cannot be made; set GARNER_HOME to a folder Garner may write"_s)
            .arg(shown);
    // A missing folder that could be made is fine for a reader: it holds nothing yet.
    if (missing && need == TFolderNeed::Read)
        return {};
    const QFileInfo info(folder);
    if (!info.isDir())
        return (chinese ? u"程序文件夹 %1 不是文件夹。"_s : u"the program folder %1 is not a folder"_s).arg(shown);
    if (need == TFolderNeed::Write && !info.isWritable())
        return (chinese ? u"程序文件夹 %1 是只读的，无法写入。Garner 在其中保存采集规则和采集结果：请将环境变量 "
                          "GARNER_HOME 设为 Garner 可以写入的文件夹。"_s
                        : u"the program folder %1 cannot be written (read-only); Garner keeps its rules and results "
                          "there: set GARNER_HOME to a folder Garner may write"_s)
            .arg(shown);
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
    // The list is taken out before any release runs, so a release that registers again is kept for
    // the next ReleaseProgramFolder rather than run now.
    const QList<std::function<void()>> releases = std::exchange(Releases(), {});
    for (const std::function<void()> &release : releases)
        release();
    return !releases.isEmpty();
}

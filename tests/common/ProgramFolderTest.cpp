/*
 * Tests how the program folder is chosen and checked. GARNER_HOME comes first, then an installed
 * program's user data folder, otherwise the executable's folder. It also tests how an installed
 * folder is recognised, what problem text unusable folders give, scripted message answers, and the
 * releases run when the folder is let go. TTempHome points GARNER_HOME at a temporary folder while
 * it exists, so most tests work inside that folder.
 */
#include "MessageSeam.h"
#include "ProgramFolder.h"
#include "ProgramFolderChoice.h"
#include "QtPrinters.h"
#include "ScriptedMessages.h"
#include "TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ProgramFolder, FollowsGarnerHomeAndFallsBackToTheExecutableFolder)
{
    {
        TTempHome home;
        // absolutePath puts the temporary path into the form ProgramFolder reports.
        EXPECT_EQ(ProgramFolder(), QDir(home.Path()).absolutePath());
        EXPECT_EQ(ProgramFile(QStringLiteral("MainData.ini")), home.File(QStringLiteral("MainData.ini")));
    }
    // This is checked only when no GARNER_HOME is left in the environment, because one set outside
    // would still win.
    if (qEnvironmentVariableIsEmpty("GARNER_HOME")) {
        EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath());
    }
}

TEST(ProgramFolder, AnInstalledProgramKeepsItsFilesInTheUsersDataFolder)
{
    // Each Places holds, in order, the GARNER_HOME value, the executable folder, whether it is
    // installed, XDG_DATA_HOME and the home folder. Trailing slashes are dropped: "/data/ann/"
    // gives "/data/ann/garner".
    const struct
    {
        const char *Case;
        TProgramFolderPlaces Places;
        QString Expected;
    } cases[] = {
        {"GARNER_HOME wins over a program folder of its own",
         {u"/srv/garner/"_s, u"/opt/garner"_s, false, u"/data"_s, u"/home/ann"_s}, u"/srv/garner"_s},
        {"GARNER_HOME wins over an installed one", {u"/srv/garner"_s, u"/opt/garner"_s, true, {}, u"/home/ann"_s}, u"/srv/garner"_s},
        {"a program not installed", {{}, u"/home/ann/garner"_s, false, u"/data"_s, u"/home/ann"_s}, u"/home/ann/garner"_s},
        {"installed, XDG_DATA_HOME set", {{}, u"/opt/garner"_s, true, u"/data/ann/"_s, u"/home/ann"_s}, u"/data/ann/garner"_s},
        {"installed, XDG_DATA_HOME not set", {{}, u"/opt/garner"_s, true, {}, u"/home/ann"_s}, u"/home/ann/.local/share/garner"_s},
        {"installed, a relative XDG_DATA_HOME is ignored", {{}, u"/opt/garner"_s, true, u"data"_s, u"/home/ann"_s},
         u"/home/ann/.local/share/garner"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChooseProgramFolder(c.Places), c.Expected) << c.Case;
}

// Installed is where the package put the programs, whoever runs them: a folder the superuser
// may write is installed all the same.
TEST(ProgramFolder, AnInstalledProgramIsKnownByItsMarkerOrItsPlaceNotByWritePermission)
{
    TTempHome root;
    // Both folders can be written here, so only the marker file tells them apart.
    const QString installed = root.File(u"usr/lib/garner"_s);
    const QString built = root.File(u"build/release/bin"_s);
    ASSERT_TRUE(QDir().mkpath(installed) && QDir().mkpath(built));
    root.Write(u"usr/lib/garner/garner-installed"_s, "x");
    ASSERT_TRUE(QFileInfo(installed).isWritable());
    EXPECT_TRUE(IsInstalledProgramFolder(installed));
    EXPECT_FALSE(IsInstalledProgramFolder(built));
    // Folders under /usr/lib and /usr/local/lib count as installed without a marker, even when
    // they do not exist, and a trailing slash makes no difference.
    EXPECT_TRUE(IsInstalledProgramFolder(u"/usr/lib/garner"_s));
    EXPECT_TRUE(IsInstalledProgramFolder(u"/usr/local/lib/garner/"_s));
    // /usrdata does not start with the /usr folder, so the prefix must match whole path parts.
    EXPECT_FALSE(IsInstalledProgramFolder(u"/usrdata/garner"_s));
}

TEST(ProgramFolder, AFolderThatCannotBeWrittenIsNamedInsteadOfFailingLater)
{
    TTempHome home;
    // With the temporary home in place and writable, there is nothing to report.
    EXPECT_EQ(ProgramFolderProblem(), QString());

    // A GARNER_HOME that does not exist yet is made.
    const QString fresh = home.File(u"fresh/garner"_s);
    qputenv("GARNER_HOME", fresh.toLocal8Bit());
    // The need defaults to Write, so the missing folder is created.
    EXPECT_EQ(ProgramFolderProblem(), QString());
    EXPECT_TRUE(QFileInfo(fresh).isDir());
    // One that is only read is not made: not made yet, it holds no rules.
    const QString later = home.File(u"later/garner"_s);
    qputenv("GARNER_HOME", later.toLocal8Bit());
    EXPECT_EQ(ProgramFolderProblem(TFolderNeed::Read), QString());
    EXPECT_FALSE(QFileInfo::exists(later));

    home.Write(u"plain.txt"_s, "x");
    // A plain file where the folder should be, and a path beneath that file, both fail. The
    // message names the folder with native separators.
    const struct
    {
        QString Folder;
        QString Says;
        QString SaysInChinese;
    } bad[] = {
        {home.File(u"plain.txt"_s), u"is not a folder"_s, u"不是文件夹"_s},
        {home.File(u"plain.txt/garner"_s), u"cannot be made"_s, u"无法创建程序文件夹"_s},
    };
    for (const auto &c : bad) {
        qputenv("GARNER_HOME", c.Folder.toLocal8Bit());
        // Read does not create folders, yet both bad folders fail for Read as well.
        for (const TFolderNeed need : {TFolderNeed::Write, TFolderNeed::Read}) {
            const QString problem = ProgramFolderProblem(need);
            EXPECT_TRUE(problem.contains(QDir::toNativeSeparators(c.Folder))) << problem.toStdString();
            EXPECT_TRUE(problem.contains(c.Says)) << problem.toStdString();
        }
        // The window speaks the program's language.
        const QString told = ProgramFolderProblem(TFolderNeed::Write, TMessageLanguage::Chinese);
        EXPECT_TRUE(told.contains(c.SaysInChinese) && told.contains(QDir::toNativeSeparators(c.Folder))) << told.toStdString();
    }

    // Write permission is what the system answers for this user; the superuser may write anyway.
    const QString readOnly = home.File(u"read-only"_s);
    QDir().mkpath(readOnly);
    // The owner may only read and enter the folder, not write to it.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    qputenv("GARNER_HOME", readOnly.toLocal8Bit());
    // This is skipped when the system still reports the folder writable, as it does for the
    // superuser.
    if (!QFileInfo(readOnly).isWritable()) {
        const QString problem = ProgramFolderProblem();
        EXPECT_TRUE(problem.contains(u"cannot be written"_s)) << problem.toStdString();
        EXPECT_TRUE(ProgramFolderProblem(TFolderNeed::Write, TMessageLanguage::Chinese).contains(u"是只读的"_s));
        EXPECT_EQ(ProgramFolderProblem(TFolderNeed::Read), QString()) << "rules can be read from it";
    }
    // Write permission is given back so that TTempHome can remove the folder, and GARNER_HOME
    // points at the temporary home again.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("GARNER_HOME", home.Path().toLocal8Bit());
}

TEST(MessageSeam, ScriptedAnswersAreGivenInOrderAndUnansweredQuestionsChangeNothing)
{
    TScriptedMessages messages;
    // One Yes is scripted. Later questions get No for YesNo and Cancel for YesNoCancel.
    messages.Answer(TMsgAnswer::Yes);
    EXPECT_EQ(ShowMessageThroughSeam(TMsgKind::YesNo, QStringLiteral("Garner"), QStringLiteral("first?")), TMsgAnswer::Yes);
    EXPECT_EQ(ShowMessageThroughSeam(TMsgKind::YesNo, QStringLiteral("Garner"), QStringLiteral("second?")), TMsgAnswer::No);
    EXPECT_EQ(ShowMessageThroughSeam(TMsgKind::YesNoCancel, QStringLiteral("Garner"), QStringLiteral("third?")), TMsgAnswer::Cancel);
    // Every text is recorded, whether it was answered from the script or not.
    EXPECT_EQ(messages.Texts(), (QStringList{QStringLiteral("first?"), QStringLiteral("second?"), QStringLiteral("third?")}));
}

TEST(ProgramFolder, ReleasesRunOnceWhenTheFolderIsLetGo)
{
    // This first call runs and clears any releases left by earlier tests, so the list starts
    // empty.
    ReleaseProgramFolder();
    QStringList released;
    AddProgramFolderRelease([&] { released.append(QStringLiteral("profile")); });
    AddProgramFolderRelease([&] { released.append(QStringLiteral("log")); });
    // This returns true because two releases were registered, and false once none are left.
    EXPECT_TRUE(ReleaseProgramFolder());
    EXPECT_EQ(released, (QStringList{QStringLiteral("profile"), QStringLiteral("log")}));
    EXPECT_FALSE(ReleaseProgramFolder()) << "each release runs once";
    EXPECT_EQ(released.size(), 2);

    // A test's folder lets go of what was opened in it before it is removed.
    QString folder;
    {
        TTempHome home;
        folder = home.Path();
        // The release is registered inside the temporary home, and TTempHome's destruction runs it
        // while the folder still exists, before removing it.
        AddProgramFolderRelease([&] { released.append(QDir(folder).exists() ? QStringLiteral("before") : QStringLiteral("after")); });
    }
    EXPECT_EQ(released.last(), QStringLiteral("before"));
    EXPECT_FALSE(QDir(folder).exists());
}

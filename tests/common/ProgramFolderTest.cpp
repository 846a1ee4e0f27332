#include "MessageSeam.h"
#include "ProgramFolder.h"
#include "QtPrinters.h"
#include "ScriptedMessages.h"
#include "TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

TEST(ProgramFolder, FollowsGarnerHomeAndFallsBackToTheExecutableFolder)
{
    {
        TTempHome home;
        EXPECT_EQ(ProgramFolder(), QDir(home.Path()).absolutePath());
        EXPECT_EQ(ProgramFile(QStringLiteral("MainData.ini")), home.File(QStringLiteral("MainData.ini")));
    }
    if (qEnvironmentVariableIsEmpty("GARNER_HOME")) {
        EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath());
    }
}

TEST(MessageSeam, ScriptedAnswersAreGivenInOrderAndUnansweredQuestionsChangeNothing)
{
    TScriptedMessages messages;
    messages.Answer(TMsgAnswer::Yes);
    EXPECT_EQ(ShowMessageThroughSeam(TMsgKind::YesNo, QStringLiteral("Garner"), QStringLiteral("first?")), TMsgAnswer::Yes);
    EXPECT_EQ(ShowMessageThroughSeam(TMsgKind::YesNo, QStringLiteral("Garner"), QStringLiteral("second?")), TMsgAnswer::No);
    EXPECT_EQ(ShowMessageThroughSeam(TMsgKind::YesNoCancel, QStringLiteral("Garner"), QStringLiteral("third?")), TMsgAnswer::Cancel);
    EXPECT_EQ(messages.Texts(), (QStringList{QStringLiteral("first?"), QStringLiteral("second?"), QStringLiteral("third?")}));
}

TEST(ProgramFolder, ReleasesRunOnceWhenTheFolderIsLetGo)
{
    ReleaseProgramFolder();
    QStringList released;
    AddProgramFolderRelease([&] { released.append(QStringLiteral("profile")); });
    AddProgramFolderRelease([&] { released.append(QStringLiteral("log")); });
    EXPECT_TRUE(ReleaseProgramFolder());
    EXPECT_EQ(released, (QStringList{QStringLiteral("profile"), QStringLiteral("log")}));
    EXPECT_FALSE(ReleaseProgramFolder()) << "each release runs once";
    EXPECT_EQ(released.size(), 2);

    // A test's folder lets go of what was opened in it before it is removed.
    QString folder;
    {
        TTempHome home;
        folder = home.Path();
        AddProgramFolderRelease([&] { released.append(QDir(folder).exists() ? QStringLiteral("before") : QStringLiteral("after")); });
    }
    EXPECT_EQ(released.last(), QStringLiteral("before"));
    EXPECT_FALSE(QDir(folder).exists());
}

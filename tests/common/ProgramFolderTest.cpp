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

#include "TestMain.h"

#include <QApplication>
#include <gtest/gtest.h>

int RunGarnerTests(int argc, char **argv, const std::function<void()> &beforeApplication)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    if (beforeApplication)
        beforeApplication();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

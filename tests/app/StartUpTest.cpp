/*
 * Checks what the start-up preparation in this test program's main leaves behind: the local URL
 * scheme registered with host syntax, with LocalScheme set and the other two tested flags clear.
 * It also checks that the Chromium flags hold --lang=zh-CN, and hold --no-sandbox only when the
 * effective user is root. Calling PrepareChromiumFlags a second time must not duplicate either
 * flag.
 */
#include "BrowserEnvironment.h"
#include "QtPrinters.h"

#include <QWebEngineUrlScheme>
#include <gtest/gtest.h>
#include <unistd.h>

// main() of this test program runs the start-up preparation, as the program's main() does.
TEST(StartUp, RegistersTheLocalSchemeAndTurnsTheSandboxOffOnlyForRoot)
{
    const QWebEngineUrlScheme scheme = QWebEngineUrlScheme::schemeByName(QByteArrayLiteral("local"));
    ASSERT_EQ(scheme.name(), QByteArrayLiteral("local"));
    EXPECT_EQ(scheme.syntax(), QWebEngineUrlScheme::Syntax::Host);
    EXPECT_TRUE(scheme.flags().testFlag(QWebEngineUrlScheme::LocalScheme));
    EXPECT_FALSE(scheme.flags().testFlag(QWebEngineUrlScheme::LocalAccessAllowed));
    EXPECT_FALSE(scheme.flags().testFlag(QWebEngineUrlScheme::SecureScheme));

    const QList<QByteArray> flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ');
    EXPECT_EQ(flags.contains(QByteArrayLiteral("--no-sandbox")), geteuid() == 0);
    EXPECT_TRUE(flags.contains(QByteArrayLiteral("--lang=zh-CN")));
    // Preparing twice adds nothing.
    PrepareChromiumFlags();
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ').count(QByteArrayLiteral("--no-sandbox")),
              geteuid() == 0 ? 1 : 0);
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").count("--lang="), 1);
}

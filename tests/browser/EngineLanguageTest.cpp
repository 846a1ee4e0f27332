#include "BrowserHarness.h"

#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The engine's own pages speak the program's language: the page shown for an address that
// refuses connections is in Chinese.
TEST(EngineLanguage, TheErrorPageOfARefusedAddressIsChinese)
{
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    TBrowserHarness harness;
    ASSERT_TRUE(harness.LoadAndWait(QUrl(u"http://127.0.0.1:%1/"_s.arg(port))));
    QString text;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            bool done = false;
            harness.Browser->page()->toPlainText([&](const QString &value) {
                text = value;
                done = true;
            });
            (void)QTest::qWaitFor([&] { return done; }, 2000);
            return !text.trimmed().isEmpty();
        },
        10000));
    EXPECT_TRUE(text.contains(u"无法访问"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"This site can"_s)) << text.toStdString();
}

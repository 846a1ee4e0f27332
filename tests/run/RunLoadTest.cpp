// The run window when the page does not come: a start address that refuses, a page turn that
// stays on its page, and a login whose stored password this installation cannot read.

#include "PubPWDUnit.h"
#include "QtPrinters.h"
#include "RuleStore.h"
#include "RunSite.h"
#include "ScriptedMessages.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(RunLoad, AStartAddressThatRefusesIsLoggedAsFailedAndLoadedAgainAtEachRetry)
{
    SetRunIntervalScale(0.1);
    // Listening on the local host obtains a free port. Closing the listener at once leaves an
    // address that refuses connections.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString address = u"http://127.0.0.1:%1/list1.html"_s.arg(probe.serverPort());
    probe.close();
    TTestRule rule;
    rule.Url = address;
    // A one-second wait keeps the retry rounds short.
    rule.WaitTime = u"1"_s;
    auto form = StartRun(u"L1"_s, rule);

    // The retries of an empty page go on, each one a visit of the address, not another read
    // of the engine's error page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountInLog(*form, u"页面加载失败："_s) >= 3; }, RunTimeoutMs))
        << LogText(*form).toStdString();
    // After three failures the run is still going: a refused page is retried, not treated as the
    // end.
    EXPECT_TRUE(form->FStartDoing);
    const QString log = LogText(*form);
    // The failure line must name the engine's error code and the address.
    EXPECT_TRUE(log.contains(u"ERR_CONNECTION_REFUSED，地址："_s + address)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"第1次重新加载："_s + address)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"第2次重新加载："_s + address)) << log.toStdString();
    // No timed extraction and no load-complete line may appear, since no page ever loaded.
    EXPECT_FALSE(log.contains(u"定时提取内容..."_s)) << log.toStdString();
    EXPECT_FALSE(log.contains(u"加载完成！{browser: "_s + address)) << log.toStdString();
    EXPECT_TRUE(form->mmSource->toPlainText().isEmpty()) << "the error page is not a source";
    QTest::mouseClick(form->btnStop, Qt::LeftButton);
    EXPECT_FALSE(form->FStartDoing);
    // After stop, the load guard timer, found by its object name FLoadGuard, must be idle as well.
    EXPECT_FALSE(form->findChild<QTimer *>(u"FLoadGuard"_s)->isActive());
}

TEST(RunLoad, APageThatIsNotFoundIsLoggedWithoutTheErrorPagesMarkup)
{
    SetRunIntervalScale(0.1);
    TRunSite site;
    // Without a body of its own the engine shows its error page, whose text is markup.
    site.Server.Handle(u"/gone.html"_s, [](const THttpRequest &) {
        THttpReply reply;
        reply.Status = "404 Not Found";
        return reply;
    });
    // There are two kinds of missing page: a path the site has nothing for, and the route above.
    // Both must log a failure with code 404.
    for (const QString &page : {u"no-such-page.html"_s, u"gone.html"_s}) {
        TTestRule rule;
        rule.Url = site.Url(page);
        rule.WaitTime = u"1"_s;
        // Both rounds use rule id L4, so the second write replaces the first rule.
        auto form = StartRun(u"L4"_s, rule);
        ASSERT_TRUE(WaitForLog(*form, u"页面加载失败：404"_s)) << LogText(*form).toStdString();
        QTest::mouseClick(form->btnStop, Qt::LeftButton);
        // Each failure line must be plain text with no '<' from the engine's error page, and must
        // end with the address that was tried.
        for (const QString &line : LogText(*form).split(u'\n'))
            if (line.contains(u"页面加载失败："_s)) {
                EXPECT_FALSE(line.contains(u'<')) << line.toStdString();
                EXPECT_TRUE(line.endsWith(u"，地址："_s + rule.Url)) << line.toStdString();
            }
        form->close();
    }
}

TEST(RunLoad, ARuleWithoutAStartAddressDoesNotStartAndSaysWhy)
{
    SetRunIntervalScale(0.1);
    TScriptedMessages messages;
    TTestRule rule;
    // An address made only of spaces counts as no address.
    rule.Url = u"  "_s;
    WriteTestRule(u"L5"_s, u"测试规则"_s, rule);
    auto form = OpenRunWindow(u"L5"_s);
    QTest::mouseClick(form->btnStart, Qt::LeftButton);
    // Exactly one message of error kind is shown, and the run never starts. Start stays enabled,
    // the end-check timer stays idle, and the same text is also written to the log.
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_TRUE(messages.Texts().first().startsWith(u"这条规则没有起始网址，无法开始采集"_s))
        << messages.Texts().first().toStdString();
    EXPECT_EQ(messages.Shown().first().Kind, TMsgKind::Error);
    EXPECT_FALSE(form->FStartDoing);
    EXPECT_TRUE(form->btnStart->isEnabled());
    EXPECT_FALSE(form->Timer1_CheckEnd->isActive());
    EXPECT_TRUE(LogText(*form).contains(messages.Texts().first()));
}

TEST(RunLoad, TheAddressBoxShowsThePageTheRunIsOn)
{
    SetRunIntervalScale(0.1);
    TRunSite site;
    TTestRule rule;
    rule.Url = site.Url(u"list1.html"_s);
    // A zero wait lets the run move through the three pages quickly.
    rule.WaitTime = u"0"_s;
    rule.Paging = true;
    rule.NextPageBS = u"id=\"next\""_s;
    auto form = StartRun(u"L6"_s, rule);
    ASSERT_TRUE(WaitForLog(*form, u"成功跳转到第2页！"_s)) << LogText(*form).toStdString();
    // The box is polled until it shows page 2 or the timeout passes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->edAddress->text() == site.Url(u"list2.html"_s); }, RunTimeoutMs))
        << form->edAddress->text().toStdString();
    ASSERT_TRUE(WaitForLog(*form, u"未能找到下一页，搜索结束！Normal!"_s)) << LogText(*form).toStdString();
    EXPECT_EQ(form->edAddress->text(), site.Url(u"list3.html"_s));
    const QStringList stamps = ColumnValues(*form, u"URL"_s);
    // Three pages of three records give 9 rows. Each URL cell holds the page number and the page
    // address, so row 0 names page 1 with list1 and row 8 names page 3 with list3.
    ASSERT_EQ(stamps.size(), 9);
    EXPECT_EQ(stamps.at(0), u"第[1]页["_s + site.Url(u"list1.html"_s) + u"]"_s);
    EXPECT_EQ(stamps.at(8), u"第[3]页["_s + site.Url(u"list3.html"_s) + u"]"_s);

    // A new run starts at the start address again.
    QTest::mouseClick(form->btnStart, Qt::LeftButton);
    ASSERT_TRUE(WaitForLog(*form, u"开始采集，网址为："_s + rule.Url)) << LogText(*form).toStdString();
    QTest::mouseClick(form->btnStop, Qt::LeftButton);
}

TEST(RunLoad, ANextLinkToAFragmentOfItsPageIsToldAndEndsTheRun)
{
    SetRunIntervalScale(0.1);
    TRunSite site;
    // One record and a next link that points at "#", a fragment of the same page.
    site.Server.Serve(u"/hash.html"_s, "<html><body><div class=\"rec\"><b class=\"t\">H1</b></div>"
                                       "<a href=\"#\">下一页</a></body></html>");
    TTestRule rule;
    rule.Url = site.Url(u"hash.html"_s);
    rule.WaitTime = u"0"_s;
    rule.Paging = true;
    rule.NextPageBS = u"下一页"_s;
    auto form = StartRun(u"L2"_s, rule);

    ASSERT_TRUE(WaitForLog(*form, u"成功跳转到第2页！"_s)) << LogText(*form).toStdString();
    // The turn to page 2 is counted first. The window then notices that the address did not change
    // and nothing loaded, and it ends because the content stayed the same.
    ASSERT_TRUE(WaitForLog(*form, u"下一页地址与当前页相同，页面没有重新加载："_s + rule.Url))
        << LogText(*form).toStdString();
    ASSERT_TRUE(WaitForLog(*form, u"翻页后内容未变化，搜索结束！"_s)) << LogText(*form).toStdString();
    EXPECT_FALSE(form->FStartDoing);
    // The one record is collected only once.
    EXPECT_EQ(ColumnValues(*form, u"F1"_s), QStringList{u"H1"_s});
}

TEST(RunLoad, ALoginPasswordMaskedByAnotherInstallationIsToldAndNeverTyped)
{
    SetRunIntervalScale(0.1);
    TScriptedMessages messages;
    TRunSite site;
    // Trace: the stored rule holds "pw-1" masked with this installation's key. The bytes below
    // swap that masked text for the same password masked with the key "Other9".
    const TTestRule rule = LoginRule(site, u"pw-1"_s);
    WriteTestRule(u"L3"_s, u"登录"_s, rule);
    // The same password as another installation's keys mask it.
    QFile store(TRuleStore::DefaultPath());
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    QByteArray bytes = store.readAll();
    store.close();
    const QByteArray ours = PubPWD::SetPWD(rule.Pwd, LoginPasswordKey()).toLatin1();
    // The masked text must be found in the store file, or the swap below would change nothing.
    ASSERT_TRUE(bytes.contains(ours));
    bytes.replace(ours, PubPWD::SetPWD(rule.Pwd, u"Other9"_s).toLatin1());
    ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
    store.write(bytes);
    store.close();

    auto form = OpenRunWindow(u"L3"_s);
    QTest::mouseClick(form->btnStart, Qt::LeftButton);
    EXPECT_TRUE(messages.Texts().contains(u"登录密码无法读取，请在规则中重新输入"_s)) << messages.Texts().join(u'\n').toStdString();
    ASSERT_TRUE(WaitForLog(*form, u"输入登录用户名：reader。"_s)) << LogText(*form).toStdString();
    // The check that the password was never typed waits until the user-name input call has
    // finished.
    ASSERT_TRUE(WaitForLog(*form, u"SetOneInputValue_101_Call Finished!"_s)) << LogText(*form).toStdString();
    EXPECT_FALSE(LogText(*form).contains(u"输入登录密码"_s));
    // The placeholder tells "no answer yet" apart from an empty value. The callback replaces it
    // with the value of input p, which must be empty.
    QString typed = u"<no answer>"_s;
    form->crm->page()->runJavaScript(u"document.getElementById('p').value"_s, 0,
                                     [&](const QVariant &value) { typed = value.toString(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return typed != u"<no answer>"_s; }, 8000));
    EXPECT_EQ(typed, QString());
    QTest::mouseClick(form->btnStop, Qt::LeftButton);
}

// The run window when the page does not come: a start address that refuses, a page turn that
// stays on its page, and a login whose stored password this installation cannot read.

#include "PubPWDUnit.h"
#include "QtPrinters.h"
#include "RuleStore.h"
#include "RunSite.h"
#include "ScriptedMessages.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(RunLoad, AStartAddressThatRefusesIsLoggedAsFailedEachTimeAndRetriedAsAnEmptyPage)
{
    SetRunIntervalScale(0.1);
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString address = u"http://127.0.0.1:%1/list1.html"_s.arg(probe.serverPort());
    probe.close();
    TTestRule rule;
    rule.Url = address;
    rule.WaitTime = u"1"_s;
    auto form = StartRun(u"L1"_s, rule);

    ASSERT_TRUE(WaitForLog(*form, u"页面加载失败："_s)) << LogText(*form).toStdString();
    // The seed's retries of an empty page go on; the failed page was never "loaded".
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountInLog(*form, u"定时提取内容..."_s) >= 1; }, RunTimeoutMs))
        << LogText(*form).toStdString();
    EXPECT_TRUE(form->FStartDoing);
    const QString log = LogText(*form);
    EXPECT_TRUE(log.contains(u"ERR_CONNECTION_REFUSED，地址："_s + address)) << log.toStdString();
    EXPECT_FALSE(log.contains(u"加载完成！{browser: "_s + address)) << log.toStdString();
    EXPECT_TRUE(form->mmSource->toPlainText().isEmpty()) << "the error page is not a source";

    // Each visit that fails says so again.
    QTest::mouseClick(form->btnGo, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountInLog(*form, u"页面加载失败："_s) >= 2; }, RunTimeoutMs))
        << LogText(*form).toStdString();
    QTest::mouseClick(form->btnStop, Qt::LeftButton);
    EXPECT_FALSE(form->FStartDoing);
    EXPECT_FALSE(form->findChild<QTimer *>(u"FLoadGuard"_s)->isActive());
}

TEST(RunLoad, ANextLinkToAFragmentOfItsPageIsToldAndEndsTheRun)
{
    SetRunIntervalScale(0.1);
    TRunSite site;
    site.Server.Serve(u"/hash.html"_s, "<html><body><div class=\"rec\"><b class=\"t\">H1</b></div>"
                                       "<a href=\"#\">下一页</a></body></html>");
    TTestRule rule;
    rule.Url = site.Url(u"hash.html"_s);
    rule.WaitTime = u"0"_s;
    rule.Paging = true;
    rule.NextPageBS = u"下一页"_s;
    auto form = StartRun(u"L2"_s, rule);

    ASSERT_TRUE(WaitForLog(*form, u"成功跳转到第2页！"_s)) << LogText(*form).toStdString();
    ASSERT_TRUE(WaitForLog(*form, u"下一页地址与当前页相同，页面没有重新加载："_s + rule.Url))
        << LogText(*form).toStdString();
    ASSERT_TRUE(WaitForLog(*form, u"翻页后内容未变化，搜索结束！"_s)) << LogText(*form).toStdString();
    EXPECT_FALSE(form->FStartDoing);
    EXPECT_EQ(ColumnValues(*form, u"F1"_s), QStringList{u"H1"_s});
}

TEST(RunLoad, ALoginPasswordMaskedByAnotherInstallationIsToldAndNeverTyped)
{
    SetRunIntervalScale(0.1);
    TScriptedMessages messages;
    TRunSite site;
    const TTestRule rule = LoginRule(site, u"pw-1"_s);
    WriteTestRule(u"L3"_s, u"登录"_s, rule);
    // The same password as another installation's keys mask it.
    QFile store(TRuleStore::DefaultPath());
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    QByteArray bytes = store.readAll();
    store.close();
    const QByteArray ours = PubPWD::SetPWD(rule.Pwd, LoginPasswordKey()).toLatin1();
    ASSERT_TRUE(bytes.contains(ours));
    bytes.replace(ours, PubPWD::SetPWD(rule.Pwd, u"Other9"_s).toLatin1());
    ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
    store.write(bytes);
    store.close();

    auto form = OpenRunWindow(u"L3"_s);
    QTest::mouseClick(form->btnStart, Qt::LeftButton);
    EXPECT_TRUE(messages.Texts().contains(u"登录密码无法读取，请在规则中重新输入"_s)) << messages.Texts().join(u'\n').toStdString();
    ASSERT_TRUE(WaitForLog(*form, u"输入登录用户名：reader。"_s)) << LogText(*form).toStdString();
    ASSERT_TRUE(WaitForLog(*form, u"SetOneInputValue_101_Call Finished!"_s)) << LogText(*form).toStdString();
    EXPECT_FALSE(LogText(*form).contains(u"输入登录密码"_s));
    QString typed = u"<no answer>"_s;
    form->crm->page()->runJavaScript(u"document.getElementById('p').value"_s, 0,
                                     [&](const QVariant &value) { typed = value.toString(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return typed != u"<no answer>"_s; }, 8000));
    EXPECT_EQ(typed, QString());
    QTest::mouseClick(form->btnStop, Qt::LeftButton);
}

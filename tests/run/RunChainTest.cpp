/*
 * Runs whole collection runs of the runner window against TRunSite, a local HTTP site, then checks
 * the grid's records, the log text, the requests the site saw and the state of buttons, flags and
 * timers. A case either calls StartRun, or writes a rule with WriteTestRule, opens it with
 * OpenRunWindow and presses btnStart through Click. It then waits for given log lines with
 * WaitForLog before checking anything. Every case sets SetRunIntervalScale first, so no case leans
 * on the pace left behind by another.
 */
#include "ChekThread.h"
#include "DataTable.h"
#include "DataTableModel.h"
#include "QtPrinters.h"
#include "RunSite.h"
#include "ScriptedMessages.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Every case drives the real window through its buttons against the local test site. The
// run's pacing is scaled down (one setting, as the product never does) except where a case
// says it runs at full pace.

namespace {

// Field "2" titled 价格, cut between the i tag with class p and its closing tag; its values show up
// in column F2.
const TTestField PriceField{u"2"_s, u"价格"_s, u"<i class=\"p\">"_s, u"</i>"_s};

// Only Url is set, to the site's address for page; every other member keeps its TTestRule default.
TTestRule ListRule(const TRunSite &site, const QString &page)
{
    TTestRule rule;
    rule.Url = site.Url(page);
    return rule;
}

void Click(QToolButton *button)
{
    // A fatal assertion inside this void helper returns from the helper only, and the test carries
    // on after the failure is recorded.
    ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

QString PageVariable(TRunnerFrm &form, const QString &name)
{
    QString value = u"<no answer>"_s;
    bool done = false;
    // World 0 is the page's main world; the typeof guard turns an undeclared name into an empty
    // string instead of a script error.
    form.crm->page()->runJavaScript(u"String(typeof "_s + name + u" === 'undefined' ? '' : "_s + name + u")"_s, 0,
                                    [&](const QVariant &answer) {
                                        value = answer.toString();
                                        done = true;
                                    });
    (void)QTest::qWaitFor([&] { return done; }, 8000);
    return value;
}

// The blocks of the source view by the address in their header line.
QMap<QString, QString> SourceBlocks(const TRunnerFrm &form)
{
    // A header line is "///", then the address, then exactly 64 slashes to the line's end;
    // MultilineOption lets ^ and $ match at each line.
    static const QRegularExpression header(u"^///(.*?)/{64}$"_s, QRegularExpression::MultilineOption);
    QMap<QString, QString> blocks;
    const QString text = form.mmSource->toPlainText();
    QRegularExpressionMatchIterator it = header.globalMatch(text);
    QList<QRegularExpressionMatch> matches;
    while (it.hasNext())
        matches.append(it.next());
    for (qsizetype i = 0; i < matches.size(); ++i) {
        // Each block runs from the end of its header to the start of the next header, or to the
        // end of the text for the last; a repeated address keeps its later block, since insert
        // replaces.
        const qsizetype end = i + 1 < matches.size() ? matches[i + 1].capturedStart() : text.size();
        blocks.insert(matches[i].captured(1), text.mid(matches[i].capturedEnd(), end - matches[i].capturedEnd()));
    }
    return blocks;
}

} // namespace

TEST(RunChain, APagedListIsCollectedUntilThereIsNoNextLink)
{
    // One tenth of the normal pacing for the whole run.
    SetRunIntervalScale(0.1);
    TRunSite site;
    TTestRule rule = ListRule(site, u"list1.html"_s);
    // Prices go to F2, checked below for page 2.
    rule.Fields.append(PriceField);
    rule.Paging = true;
    rule.NextPageBS = u"id=\"next\""_s;
    auto form = StartRun(u"P1"_s, rule);
    // While the run goes on, Start is disabled and Stop enabled; after the end it is the other way
    // round.
    EXPECT_FALSE(form->btnStart->isEnabled());
    EXPECT_TRUE(form->btnStop->isEnabled());
    ASSERT_TRUE(WaitForLog(*form, u"未能找到下一页，搜索结束！Normal!"_s)) << LogText(*form).toStdString();

    EXPECT_EQ(ColumnValues(*form, u"F1"_s), (QStringList{u"P1-R1"_s, u"P1-R2"_s, u"P1-R3"_s, u"P2-R1"_s, u"P2-R2"_s,
                                                         u"P2-R3"_s, u"P3-R1"_s, u"P3-R2"_s, u"P3-R3"_s}));
    // Records 4 to 6 are page 2's, priced 21, 22 and 23.
    EXPECT_EQ(ColumnValues(*form, u"F2"_s).mid(3, 3), (QStringList{u"21"_s, u"22"_s, u"23"_s}));
    const QStringList numbers = ColumnValues(*form, u"NO"_s);
    // NO is zero-padded to six digits: record 1 is "000001" and record 9 is "000009".
    EXPECT_EQ(numbers.first(), u"000001"_s);
    EXPECT_EQ(numbers.last(), u"000009"_s);
    const QStringList stamps = ColumnValues(*form, u"URL"_s);
    // URL holds a stamp with the page number and the address of the page the record came from.
    EXPECT_EQ(stamps.first(), u"第[1]页["_s + rule.Url + u"]"_s);
    EXPECT_TRUE(stamps.last().startsWith(u"第[3]页["_s)) << stamps.last().toStdString();
    // TIME is date and time to the second, then a space and three digits of milliseconds.
    EXPECT_TRUE(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\d{3}$"_s)
                    .match(ColumnValues(*form, u"TIME"_s).first())
                    .hasMatch());

    const QString log = LogText(*form);
    EXPECT_TRUE(log.contains(u"开始采集，网址为："_s + rule.Url + u"。是否需要搜索：不需要。是否需要登录：不需要。"_s));
    // Three jump attempts are logged, while only pages 2 and 3 are reached.
    EXPECT_EQ(CountInLog(*form, u"执行Js进行跳转！"_s), 3);
    EXPECT_TRUE(log.contains(u"成功跳转到第2页！"_s));
    EXPECT_TRUE(log.contains(u"成功跳转到第3页！"_s));
    // The logged seconds are the rule's own, not the scaled wait.
    EXPECT_TRUE(log.contains(u"第【1】页提取内容前需要等待[15]秒！"_s));
    EXPECT_TRUE(log.contains(u": 加载完成！{browser: "_s + site.Url(u"list2.html"_s) + u"。}"_s));
    EXPECT_TRUE(form->btnStart->isEnabled());
    EXPECT_FALSE(form->btnStop->isEnabled());
    EXPECT_FALSE(form->FStartDoing);
    // The last page is fetched once; ending the run does not load it again.
    EXPECT_EQ(site.CountRequests(u"/list3.html"_s), 1);
}

TEST(RunChain, ARuleWithoutPagingEndsAfterItsFirstPageAtFullPace)
{
    SetRunIntervalScale(1);
    TRunSite site;
    TTestRule rule = ListRule(site, u"single.html"_s);
    // WaitTime "0" keeps a full-pace run short, with no wait before extracting.
    rule.WaitTime = u"0"_s;
    auto form = StartRun(u"P2"_s, rule);
    ASSERT_TRUE(WaitForLog(*form, u"搜索结束！(T)"_s)) << LogText(*form).toStdString();
    EXPECT_EQ(ColumnValues(*form, u"F1"_s), (QStringList{u"Only-1"_s, u"Only-2"_s}));
    EXPECT_FALSE(form->FStartDoing);
    EXPECT_TRUE(form->btnStart->isEnabled());
    EXPECT_TRUE(form->btnExeGl->isEnabled()) << "associated values can be asked for after the run";
    EXPECT_EQ(site.CountRequests(u"/list2.html"_s), 0) << "a rule without paging does not follow the next link";
    EXPECT_FALSE(LogText(*form).contains(u"需要等待"_s)) << "waiting time 0 hands over at once";
}

// Laying the grid out again for each record of a long page cost more than the record: the
// grid takes a page's records in batches, and has every one of them when the page is done.
TEST(RunChain, ALongPageReachesTheGridInBatchesAndWhole)
{
    SetRunIntervalScale(0.1);
    TRunSite site;
    // Each record is a div of class rec with a b of class t holding "R" and its number, R1 to
    // R400.
    constexpr int Records = 400;
    QByteArray page = "<html><body>";
    for (int r = 1; r <= Records; ++r)
        page += "<div class=\"rec\"><b class=\"t\">R" + QByteArray::number(r) + "</b></div>";
    site.Server.Serve(u"/long.html"_s, page + "</body></html>");
    const TTestRule rule = ListRule(site, u"long.html"_s);
    WriteTestRule(u"P-LONG"_s, u"测试规则"_s, rule);
    auto form = OpenRunWindow(u"P-LONG"_s);
    // Counts each rowsInserted signal of the data source, one for each batch handed to the grid.
    QSignalSpy announced(form->DataSource1, &QAbstractItemModel::rowsInserted);
    Click(form->btnStart);
    ASSERT_TRUE(WaitForLog(*form, u"搜索结束！(T)"_s)) << LogText(*form).toStdString();

    const QStringList titles = ColumnValues(*form, u"F1"_s);
    ASSERT_EQ(titles.size(), Records);
    EXPECT_EQ(titles.first(), u"R1"_s);
    EXPECT_EQ(titles.last(), u"R400"_s);
    EXPECT_EQ(form->DBGrid1->model()->rowCount(), Records) << "the grid shows them all once the page is done";
    // Fewer than 100 signals for 400 records means batches average more than four records.
    EXPECT_LT(announced.count(), Records / 4);
}

TEST(RunChain, AnElementFoundOnTheSecondAttemptIsHandedOver)
{
    SetRunIntervalScale(0.2);
    TRunSite site;
    bool listReady = false;
    // The handler's body stays empty until listReady is set, so the element is missing on the
    // first attempt.
    site.Server.Handle(u"/late-list"_s, [&listReady](const THttpRequest &) {
        THttpReply reply;
        if (listReady)
            reply.Body = "<ul id=\"list\"><li class=\"rec\"><b class=\"t\">Late-1</b></li>"
                         "<li class=\"rec\"><b class=\"t\">Late-2</b></li></ul>";
        return reply;
    });
    TTestRule rule = ListRule(site, u"element.html"_s);
    // The "2-" prefix selects extracting from an element; ElementBS is the key where that
    // element's source starts.
    rule.MemoSource = u"2-网页中的某个元素"_s;
    rule.ElementBS = u"<ul id=\"list\">"_s;
    rule.FirstRecBS = u"<li class=\"rec\">"_s;
    auto form = StartRun(u"P3"_s, rule);
    // The first attempt finds no element; only then does the page get its list.
    ASSERT_TRUE(WaitForLog(*form, u"等待时间结束，开始执行下一步操作！取到的源码是：..."_s)) << LogText(*form).toStdString();
    // Exactly one timed extraction before the list exists; the second one, once listReady is set,
    // finds the element.
    EXPECT_EQ(CountInLog(*form, u"定时提取内容..."_s), 1);
    listReady = true;
    ASSERT_TRUE(WaitForLog(*form, u"搜索结束！(T)"_s)) << LogText(*form).toStdString();
    EXPECT_EQ(ColumnValues(*form, u"F1"_s), (QStringList{u"Late-1"_s, u"Late-2"_s}))
        << "only the element's records, not the page's\n" << LogText(*form).toStdString();
    EXPECT_EQ(CountInLog(*form, u"定时提取内容..."_s), 2) << LogText(*form).toStdString();
    // The source view holds only the element, starting at its key.
    EXPECT_TRUE(form->mmSource->toPlainText().startsWith(u"<ul id=\"list\">"_s));
}

TEST(RunChain, TheKeywordIsTypedAndTheSearchClicked)
{
    SetRunIntervalScale(0.1);
    TRunSite site;
    TTestRule rule = ListRule(site, u"search.html"_s);
    rule.Search = true;
    rule.KeyWord = u"garner"_s;
    rule.KeyBS = u"id=\"kw\""_s;
    rule.KeyButton = u"id=\"go\""_s;
    WriteTestRule(u"P4"_s, u"搜索"_s, rule);
    auto form = OpenRunWindow(u"P4"_s);
    // The box's text differs from the rule's KeyWord, so the case shows which one is searched.
    form->edtKeyWord->setText(u"garner2"_s);

    Click(form->btnStart);
    ASSERT_TRUE(WaitForLog(*form, u"搜索结束！(T)"_s)) << LogText(*form).toStdString();
    EXPECT_EQ(ColumnValues(*form, u"F1"_s), (QStringList{u"Hit-1"_s, u"Hit-2"_s}));
    // Each collected record carries the searched keyword in KEYWORD.
    EXPECT_EQ(ColumnValues(*form, u"KEYWORD"_s), (QStringList{u"garner2"_s, u"garner2"_s}));
    EXPECT_EQ(site.CountRequests(u"/results.html"_s), 1);
    EXPECT_TRUE(site.Server.Requests().contains(u"/results.html?wd=garner2"_s)) << "the keyword box's text is searched";
    const QString log = LogText(*form);
    EXPECT_TRUE(log.contains(u"是否需要搜索：需要，搜索关键词为：garner2。"_s));
    EXPECT_TRUE(log.contains(u"输入关键词：garner2。"_s));
    EXPECT_TRUE(log.contains(u"成功点击搜索按钮！已为下一步提取数据准备好！"_s));
}

TEST(RunChain, TheLoginIsTypedClickedAndConfirmedByTheUser)
{
    SetRunIntervalScale(0.1);
    TRunSite site;
    const TTestRule rule = LoginRule(site, u"S3cr3t-pw"_s);
    WriteTestRule(u"P5"_s, u"登录"_s, rule);
    auto form = OpenRunWindow(u"P5"_s);
    // A log line from before the run, to see when the log is kept and when it is cleared.
    form->WriteLog(u"之前的日志"_s);

    Click(form->btnStart);
    EXPECT_TRUE(LogText(*form).contains(u"之前的日志"_s)) << "开始 of a login rule keeps the log";
    ASSERT_TRUE(WaitForLog(*form, u"成功点击登录按钮!"_s)) << LogText(*form).toStdString();
    // Waits first for the members page to be requested, then for its load line in the log.
    ASSERT_TRUE(QTest::qWaitFor([&] { return site.CountRequests(u"/members.html"_s) > 0; }, RunTimeoutMs));
    ASSERT_TRUE(WaitForLog(*form, u"members.html。}"_s));
    const QString loginLog = LogText(*form);
    EXPECT_TRUE(loginLog.contains(u"输入登录用户名：reader。"_s));
    // The password is logged only as asterisks and never appears as typed.
    EXPECT_TRUE(loginLog.contains(u"输入登录密码：******。"_s));
    EXPECT_TRUE(loginLog.contains(u"输入用户名和密码后开始登录！"_s));
    EXPECT_FALSE(loginLog.contains(u"S3cr3t-pw"_s));
    EXPECT_EQ(form->cdsMemo->RecordCount(), 0) << "nothing is collected before the user confirms the login";
    bool memberWithCookie = false;
    for (const THttpRequest &request : site.Server.FullRequests())
        memberWithCookie |= request.Path == u"/members.html"_s && TRunSite::HasSessionCookie(request);
    EXPECT_TRUE(memberWithCookie) << "the session cookie came back";

    // SpeedButton4 is the user's confirmation of the login; only after it does collecting start,
    // with a fresh log.
    Click(form->SpeedButton4);
    ASSERT_TRUE(WaitForLog(*form, u"搜索结束！(T)"_s)) << LogText(*form).toStdString();
    EXPECT_EQ(ColumnValues(*form, u"F1"_s), (QStringList{u"Member-1"_s, u"Member-2"_s}));
    const QString log = LogText(*form);
    EXPECT_FALSE(log.contains(u"之前的日志"_s)) << "已登录 starts the run's log afresh";
    EXPECT_TRUE(log.contains(u"开始采集，网址为："_s + rule.Url + u"。是否需要搜索：不需要。是否需要登录：需要。"_s));
    EXPECT_FALSE(log.contains(u"S3cr3t-pw"_s));
}

TEST(RunChain, APageThatYieldsNothingIsRetriedUntilTheUserStops)
{
    SetRunIntervalScale(0.1);
    TRunSite site;
    auto form = StartRun(u"P6"_s, ListRule(site, u"empty.html"_s));
    // Two timed extractions show the empty page is being retried, not given up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountInLog(*form, u"定时提取内容..."_s) >= 2; }, RunTimeoutMs))
        << LogText(*form).toStdString();
    EXPECT_TRUE(form->FStartDoing) << "a main window goes on retrying";
    EXPECT_TRUE(LogText(*form).contains(u"等待时间结束，开始执行下一步操作！取到的源码是："_s));
    Click(form->btnStop);
    EXPECT_TRUE(LogText(*form).endsWith(u"已停止采集！"_s));
    EXPECT_FALSE(form->FStartDoing);
    EXPECT_EQ(form->cdsMemo->RecordCount(), 0);
    // Stop leaves none of the five run timers active.
    for (TTagTimer *timer : {form->Timer1_GetMemo, form->Timer1_GetMemo2, form->Timer1_CheckEnd,
                             form->Timer1_PageWaintTime, form->Timer1_MainFrameWork})
        EXPECT_FALSE(timer->isActive()) << timer->objectName().toStdString();
}

TEST(RunChain, AnEmptyRuleSaysItCollectedNothing)
{
    SetRunIntervalScale(0.1);
    TRunSite site;
    TTestRule rule = ListRule(site, u"single.html"_s);
    // With no first-record key and no fields, the run has nothing to extract.
    rule.FirstRecBS.clear();
    rule.Fields.clear();
    auto form = StartRun(u"P8"_s, rule);
    ASSERT_TRUE(WaitForLog(*form, u"本次共采集到["_s)) << LogText(*form).toStdString();
    EXPECT_TRUE(LogText(*form).contains(u"本次共采集到[0]条记录"_s)) << LogText(*form).toStdString();
    EXPECT_EQ(form->cdsMemo->RecordCount(), 0);
    // Stop ends the run should it still be going.
    Click(form->btnStop);
}

TEST(RunChain, TheWatchdogEndsARunThatNeverGetsItsContent)
{
    // The smallest pace in these cases, so the watchdog's limit passes quickly.
    SetRunIntervalScale(0.01);
    TRunSite site;
    TTestRule rule = ListRule(site, u"single.html"_s);
    rule.MemoSource = u"网页"_s;   // neither "1-" nor "2-": no fetch is ever armed
    auto form = StartRun(u"P7"_s, rule);
    // The timeout line comes first and the stop line after it.
    ASSERT_TRUE(WaitForLog(*form, u"超时搜索结束！TimeOut!"_s)) << LogText(*form).toStdString();
    ASSERT_TRUE(WaitForLog(*form, u"已停止采集！"_s));
    EXPECT_FALSE(form->FStartDoing);
    EXPECT_TRUE(form->btnStart->isEnabled());
    EXPECT_FALSE(form->btnStop->isEnabled());
    EXPECT_EQ(form->cdsMemo->RecordCount(), 0);
}

TEST(RunChain, StopDuringThePageWait)
{
    SetRunIntervalScale(0.05);
    TRunSite site;
    TTestRule rule = ListRule(site, u"single.html"_s);
    // A 100-second wait, so Stop arrives while the wait's timer is running.
    rule.WaitTime = u"100"_s;
    auto form = StartRun(u"P8"_s, rule);
    ASSERT_TRUE(WaitForLog(*form, u"第【1】页提取内容前需要等待[100]秒！"_s)) << LogText(*form).toStdString();
    EXPECT_TRUE(form->Timer1_PageWaintTime->isActive());
    Click(form->btnStop);
    EXPECT_TRUE(LogText(*form).endsWith(u"已停止采集！"_s));
    EXPECT_FALSE(form->Timer1_PageWaintTime->isActive());
    // Waits out the full page wait as RunInterval gives it for 100 seconds, plus half a second, so
    // a wait that survived the stop would have fired by now.
    QTest::qWait(RunInterval(100 * 1000) + 500);
    EXPECT_EQ(form->cdsMemo->RecordCount(), 0) << "the wait that was stopped hands nothing over";
    EXPECT_FALSE(form->FStartDoing);
}

TEST(RunChain, EachFrameSourceComesBackUnderItsOwnAddress)
{
    SetRunIntervalScale(0.1);
    TRunSite site;
    TTestRule rule = ListRule(site, u"frames.html"_s);
    auto form = StartRun(u"P9"_s, rule);
    ASSERT_TRUE(WaitForLog(*form, u"搜索结束！(T)"_s)) << LogText(*form).toStdString();
    const QMap<QString, QString> blocks = SourceBlocks(*form);
    const QString a = site.Url(u"frame_a.html"_s);
    const QString b = site.Url(u"frame_b.html"_s);
    ASSERT_TRUE(blocks.contains(a)) << form->mmSource->toPlainText().toStdString();
    ASSERT_TRUE(blocks.contains(b));
    ASSERT_TRUE(blocks.contains(rule.Url));
    EXPECT_TRUE(blocks[a].contains(u"Alpha"_s));
    EXPECT_FALSE(blocks[a].contains(u"Beta"_s));
    EXPECT_TRUE(blocks[b].contains(u"Beta"_s));
    EXPECT_FALSE(blocks[b].contains(u"Alpha"_s));
    // The block starts with the line break that ends its header line, then the wrapped source;
    // each frame's block holds only that frame's text.
    EXPECT_TRUE(blocks[a].startsWith(u"\n<html><body>Source:<pre>"_s));
    // Each block ends with the closing tags, a blank line and a line of 78 '=' characters, as
    // SourceBlock builds it.
    EXPECT_TRUE(blocks[a].contains(u"</pre></body></html>\n\n"_s + QString(78, u'=')));
    EXPECT_EQ(form->mmSource->toPlainText().count(u"///"_s + a), 1) << "each frame address once per run";
    QStringList titles = ColumnValues(*form, u"F1"_s);
    titles.sort();
    // Sorted because the two frames' records may come back in either order.
    EXPECT_EQ(titles, (QStringList{u"Alpha"_s, u"Beta"_s}));
}

TEST(RunChain, TheRunWindowsMarkersFromThePage)
{
    SetRunIntervalScale(0.1);
    TScriptedMessages messages;
    TRunSite site;
    TTestRule rule = ListRule(site, u"single.html"_s);
    rule.MemoSource = u"网页"_s;   // no fetch: the markers alone drive the window
    rule.NextPageBS = u"id=\"next\""_s;
    auto form = StartRun(u"P10"_s, rule);
    // Markers count only from the page the main frame shows, so the page must have loaded.
    ASSERT_TRUE(WaitForLog(*form, u"加载完成！{browser: "_s + rule.Url));
    // Raised as user code raises them; the page's own alerts with the same words count for
    // nothing and show as plain alerts.
    auto raise = [&](const QString &message, const QString &logged) {
        form->crm->RunUserCode(u"alert('"_s + message + u"');"_s);
        return WaitForLog(*form, logged, 8000);
    };
    // Run as the page's own script, these three alerts show as plain messages and change nothing:
    // the run goes on and no login failure is logged.
    form->crm->ExecuteJavaScript(u"alert('{NoneGoNext}'); alert('{NoneClickLoginPostBtn}'); alert('{test}page');"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.Texts().size() == 3; }, 8000));
    EXPECT_TRUE(form->FStartDoing);
    EXPECT_FALSE(LogText(*form).contains(u"未成功点击登录按钮"_s));
    messages.Clear();

    EXPECT_FALSE(form->Panel4_Login->isVisible());
    // The same marker raised as user code logs the login failure, shows the login panel and sets
    // FHadClickLoginPostBtn.
    ASSERT_TRUE(raise(u"{NoneClickLoginPostBtn}"_s, u"未成功点击登录按钮，请检查原因或手工登录!"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Panel4_Login->isVisible(); }, 3000));
    EXPECT_TRUE(form->FHadClickLoginPostBtn);

    ASSERT_TRUE(raise(u"{GoNext_Call}<a id=\"next\" href=\"x\">下</a>"_s, u"GoNext_Result="_s));
    EXPECT_EQ(PageVariable(*form, u"GoNext_Result"_s), u"7"_s) << "the key's place in the head text";

    ASSERT_TRUE(raise(u"{GetElememntSource}<ul>x</ul>"_s, u"成功提取到对应元素的源码..."_s));
    // The whole alert text is kept, marker included, and becomes the source view's text as it is.
    EXPECT_EQ(form->FGetElememntSource, u"{GetElememntSource}<ul>x</ul>"_s);
    EXPECT_EQ(form->mmSource->toPlainText(), form->FGetElememntSource);

    form->crm->RunUserCode(u"alert('{test}hello');"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return PageVariable(*form, u"TestStr"_s) == u"哈哈，我返回的数据！"_s; }, 8000));
    EXPECT_TRUE(messages.Texts().contains(u"{test}hello"_s));
    // After Clear, the only message recorded is the {test} alert's own text.
    EXPECT_EQ(messages.Texts().size(), 1) << "markers never show as dialogs";

    // NoneGoNext ends the run in the same way as a list whose last page has no next link.
    ASSERT_TRUE(raise(u"{NoneGoNext}"_s, u"未能找到下一页，搜索结束！Normal!"_s));
    EXPECT_FALSE(form->FStartDoing);
    EXPECT_TRUE(form->btnStart->isEnabled());
    const int stops = CountInLog(*form, u"已停止采集！"_s);
    form->crm->RunUserCode(u"alert('{hadGoNext}');"_s);
    // With no run going, hadGoNext leads to another stop line, and no page jump is logged.
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountInLog(*form, u"已停止采集！"_s) > stops; }, 8000))
        << "an alert with no run in progress stops";
    EXPECT_FALSE(LogText(*form).contains(u"成功跳转到第"_s));
}

TEST(RunChain, ClosingDuringARunStopsItAndTheWorkerLeaves)
{
    SetRunIntervalScale(0.1);
    TRunSite site;
    TTestRule rule = ListRule(site, u"empty.html"_s);
    auto form = StartRun(u"P11"_s, rule);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->FChekThread != nullptr; }, RunTimeoutMs))
        << LogText(*form).toStdString();
    // QPointer becomes null once the worker object is deleted, which is what the last wait polls
    // for, at most 5 seconds.
    QPointer<QObject> worker(form->FChekThread);
    form->close();
    EXPECT_FALSE(form->FStartDoing);
    EXPECT_TRUE(LogText(*form).contains(u"已停止采集！"_s));
    // Destroying the window is what must take the worker with it.
    form.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return worker.isNull(); }, 5000)) << "the worker is gone with its window";
}

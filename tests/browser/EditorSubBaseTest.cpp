/*
 * Drives the automation form from MakeForm through real pages from a local HTTP server: its button
 * and flag defaults, typing a keyword and clicking search, user scripts with {ZZB} regular
 * expressions and page-index placeholders, sub-frames and popups, the context menu's element
 * finder, and the main-thread rule for setting the current automation window. The form keeps its
 * own Log, Alerts, Calls and LoadEnds lists, which the tests read to follow the chain of alerts
 * the page raises and the form answers. Waits are bounded, and Settle is used as a barrier before
 * checking that nothing happened.
 */
#include "AutomationWindow.h"
#include "HttpTestServer.h"
#include "QtPrinters.h"
#include "RecordingFrm.h"
#include "ScriptedMessages.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Bound for multi-step chains such as typing the keyword, clicking search and loading the results
// page.
constexpr int ChainTimeoutMs = 15000;

// A GET form: submitting it with a keyword typed into the input named wd requests
// /results.html?wd= followed by the keyword.
const QByteArray SearchPage = R"html(<html><body>
<form action="/results.html"><input id="kw" name="wd"><input type="submit" id="su" value="搜索"></form>
</body></html>)html";

} // namespace

TEST(EditorSubBase, LayoutFlagsAndAddressBox)
{
    auto form = MakeForm();
    EXPECT_EQ(form->SpeedButton1->text(), u"后退"_s);
    EXPECT_EQ(form->SpeedButton2->text(), u"前进"_s);
    EXPECT_EQ(form->btnGo->text(), u"访问"_s);
    EXPECT_EQ(form->btnStart->text(), u"返回"_s);
    EXPECT_FALSE(form->SpeedButton3->isVisible());
    EXPECT_FALSE(form->DevTools->isVisible());
    EXPECT_TRUE(form->StatusBar->isVisible());
    ASSERT_NE(form->crm, nullptr);
    EXPECT_TRUE(form->crm->isVisible());
    EXPECT_TRUE(form->FNeedPostSearch);
    EXPECT_FALSE(form->FNeedAutoOpenDevWindow);
    EXPECT_FALSE(form->FHadLogin);

    // A blank address fills the box and visits nothing.
    form->SetParam(u"ignored"_s, u"   "_s);
    EXPECT_EQ(form->edAddress->text(), u"   "_s);
    EXPECT_FALSE(form->FHadLogin);
    // An empty browser URL shows that no load was started for the blank address.
    EXPECT_TRUE(form->crm->url().isEmpty());

    // The visit button resets the login and search flags from the login need.
    form->FHadSearch = true;
    form->FIsKEY_LOGIN = true;
    form->edAddress->setText(u"about:blank"_s);
    QTest::mouseClick(form->btnGo, Qt::LeftButton);
    EXPECT_FALSE(form->FHadLogin);
    EXPECT_FALSE(form->FHadClickLoginPostBtn);
    EXPECT_FALSE(form->FHadSearch);

    // Events of a replaced browser are not the main frame's any more.
    QPointer<TBrowserControl> old = form->crm;
    // With no frame, IsMain asks whether the event came from the current browser; after
    // CreateBrowser replaces crm, the old pointer no longer passes.
    EXPECT_TRUE(form->IsMain(old, nullptr));
    form->CreateBrowser();
    EXPECT_FALSE(form->IsMain(old, nullptr));
    EXPECT_TRUE(form->IsMain(form->crm, nullptr));
    // A frame marked as not main fails IsMain even when it comes from the current browser.
    TBrowserFrame subFrame{u"f1"_s, u"about:blank"_s, false};
    EXPECT_FALSE(form->IsMain(form->crm, &subFrame));

    // WaitRounds gives 100 rounds a second plus one: 1 gives 101, 1.5 gives 151, 0 gives 1.
    EXPECT_EQ(TEditor_SubBaseFrm::WaitRounds(1), 101);
    EXPECT_EQ(TEditor_SubBaseFrm::WaitRounds(1.5), 151);
    EXPECT_EQ(TEditor_SubBaseFrm::WaitRounds(0), 1);
}

TEST(EditorSubBase, VisitTypesTheKeywordClicksSearchAndHearsBack)
{
    THttpTestServer server;
    server.Serve(u"/search.html"_s, SearchPage);
    server.Serve(u"/results.html"_s, "<html><body>results</body></html>");
    auto form = MakeForm();
    // FKey_BS and FKey_Button are fragments of the page source, matching the keyword input's
    // name="wd" and the button's id="su" in SearchPage.
    form->FKeyWord = u"garner"_s;
    form->FIsKEY_NEEDKEY = true;
    form->FKey_BS = u" name=\"wd\" "_s;
    form->FKey_Button = u"id=\"su\""_s;

    ASSERT_TRUE(form->Visit(server.Url(u"/search.html"_s)));
    // The server's request log shows that the form was submitted with the keyword.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests().contains(u"/results.html?wd=garner"_s); },
                                ChainTimeoutMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->MainLoaded(server.Url(u"/results.html?wd=garner"_s).toString()); },
                                LoadTimeoutMs));
    EXPECT_TRUE(form->FHadSearch);
    // The log follows the chain in order: the call to type the keyword, the typed keyword, the
    // call's finished reply, the start of the search and the successful click.
    const QStringList expected = {
        u"before SetOneInputValue_103"_s,
        u"输入关键词：garner。"_s,
        u"SetOneInputValue_103_Call Finished!"_s,
        u"输入关键词后开始搜索！"_s,
        u"成功点击搜索按钮！已为下一步提取数据准备好！"_s,
    };
    EXPECT_EQ(form->Log, expected);
    // Exactly one call was answered, of type 2, where the key is looked for in the data itself,
    // for the keyword input.
    ASSERT_EQ(form->Calls.size(), 1);
    EXPECT_EQ(form->Calls[0].Key, u" name=\"wd\" "_s);
    EXPECT_EQ(form->Calls[0].Type, u"2"_s);
    EXPECT_EQ(form->Calls[0].FunName, u"SetOneInputValue_103"_s);
    // Every alert reached Jsdialog, the form's own ones included.
    EXPECT_EQ(form->Alerts.size(), 2);
}

TEST(EditorSubBase, NoneSearchClicksOnceMoreAndCountsAsDone)
{
    THttpTestServer server;
    server.Serve(u"/search.html"_s, R"html(<html><body><input name="wd">
<span id="go" onclick="document.title='span clicked'">go</span></body></html>)html");
    auto form = MakeForm();
    form->FKeyWord = u"garner"_s;
    form->FIsKEY_NEEDKEY = true;
    form->FKey_BS = u"name=\"wd\""_s;
    form->FKey_Button = u"<span id=\"go\""_s; // no INPUT, A or BUTTON holds it; the click-element pass 2 does

    ASSERT_TRUE(form->Visit(server.Url(u"/search.html"_s)));
    // No INPUT, A or BUTTON holds the button fragment, so the form clicks once more through the
    // element pass and then sets FHadSearch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->FHadSearch; }, ChainTimeoutMs));
    EXPECT_TRUE(form->Log.contains(u"尝试再次点击搜索按钮！"_s));
    // The second click's target fragment is kept in FTmp_ClickOneEmementHtml.
    EXPECT_EQ(form->FTmp_ClickOneEmementHtml, u"<span id=\"go\""_s);
    // The span's onclick changing the title shows that the second click reached the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Eval(u"document.title"_s) == u"span clicked"_s; }, 8000));

    // A completion that is not the keyword's does not arm the search click.
    form->Timer1_PostSearch->stop();
    // SetOneInputValue_101 is not the keyword's SetOneInputValue_103, so the stopped post-search
    // timer stays stopped.
    form->Call_Finished_Word(u"k"_s, u"2"_s, u"SetOneInputValue_101"_s, QString(), QString());
    EXPECT_FALSE(form->Timer1_PostSearch->isActive());
}

TEST(EditorSubBase, UserCodeWithRegularExpressionAndPageIndex)
{
    THttpTestServer server;
    server.Serve(u"/page.html"_s, "<html><head><title>start</title></head><body>x</body></html>");
    TScriptedMessages messages;
    auto form = MakeForm();
    ASSERT_TRUE(form->Visit(server.Url(u"/page.html"_s)));
    form->FPage_Index = 3;
    form->FGetElememntSource = u"<a>x42</a>"_s;

    // {ZZB}x(\d+){/ZZB} is replaced by the whole match in FGetElememntSource, x42 from <a>x42</a>,
    // and both spellings of the page-index placeholder by FPage_Index 3, giving x42-3-3.
    form->ExecuteJScript(u"document.title = '{ZZB}x(\\d+){/ZZB}-{page_INDEX}-{Page_Index}';"_s);
    // The title is read only after the {hadGoNext} alert has come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Alerts.contains(u"{hadGoNext}"_s); }, 8000));
    EXPECT_EQ(form->Eval(u"document.title"_s), u"x42-3-3"_s);
    // Running user code also makes this form the current automation window.
    EXPECT_EQ(CurrentAutomationWindow(), form.get());
    EXPECT_TRUE(form->Log.contains(u"第【3】页在执行正则表达式[x(\\d+)]时找到匹配的值[x42]！"_s));

    // Nothing matches: a log line, and nothing runs.
    form->Alerts.clear();
    form->FGetElememntSource.clear();
    form->ExecuteJScript(u"document.title = '{ZZB}x(\\d+){/ZZB}';"_s);
    // A fresh Settle marker serves as a barrier before checking that nothing ran.
    ASSERT_TRUE(form->Settle(u"{test-1}"_s));
    EXPECT_FALSE(form->Alerts.contains(u"{hadGoNext}"_s));
    // The title still holds the previous run's value, so the script was not executed.
    EXPECT_EQ(form->Eval(u"document.title"_s), u"x42-3-3"_s);
    EXPECT_TRUE(form->Log.contains(u"第【3】页在执行正则表达式[x(\\d+)]时没有找到匹配的值，不能继续！"_s));

    // An empty match does not count either; a broken pattern runs nothing.
    form->FGetElememntSource = u"abc"_s;
    // x* matches only the empty string at the start of abc, which counts as no match; the unclosed
    // pattern is checked only to raise no {hadGoNext}.
    form->ExecuteJScript(u"{ZZB}x*{/ZZB}"_s);
    form->ExecuteJScript(u"{ZZB}(unclosed{/ZZB}"_s);
    ASSERT_TRUE(form->Settle(u"{test-2}"_s));
    EXPECT_FALSE(form->Alerts.contains(u"{hadGoNext}"_s));
    EXPECT_TRUE(form->Log.contains(u"第【3】页在执行正则表达式[x*]时没有找到匹配的值，不能继续！"_s));

    // Scripts reach the same operations through the host names.
    form->FGetElememntSource = u"source text"_s;
    // The script's Main calls the form's host functions by name, and whatever it puts in
    // ResultValue ends up in FRunPas_Pro_Result.
    form->JvInterpreterProgram1->RunPasCode(
        u"unit MainU;\nprocedure Main;\nbegin\n  ExecuteJScript('document.title = ''from script''');\n"
        u"  ResultValue := GetHtmlSource + '|' + GetHtmlSource_Cur;\nend;\nend."_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Alerts.contains(u"{hadGoNext}"_s); }, 8000));
    EXPECT_EQ(form->Eval(u"document.title"_s), u"from script"_s);
    // GetHtmlSource gave FGetElememntSource and GetHtmlSource_Cur gave an empty string, hence
    // source text followed by a bare bar.
    EXPECT_EQ(form->FRunPas_Pro_Result, u"source text|"_s);

    // The form's markers are suppressed; a plain alert is shown as a dialog.
    ASSERT_TRUE(form->Settle(u"{test-3}"_s));
    form->crm->RunUserCode(u"alert('ok {hadSearch}'); alert('plain');"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Alerts.contains(u"plain"_s); }, 8000));
    // Only plain was shown: the {hadSearch} alert and all three Settle markers were suppressed.
    EXPECT_EQ(messages.Texts(), QStringList{u"plain"_s});
}

TEST(EditorSubBase, SubFramesAndPopups)
{
    THttpTestServer server;
    server.Serve(u"/inner.html"_s, "<html><body>inner</body></html>");
    server.Serve(u"/target.html"_s, "<html><body>popup target</body></html>");
    server.Serve(u"/page.html"_s, R"html(<html><body style="height:600px">
<input name="wd"><a id=l target=_blank href=/target.html>open</a></body></html>)html");
    auto form = MakeForm();
    // The keyword input exists but no button matches and FNeedPostSearch is off, so the form types
    // the keyword once and does not search.
    form->FIsKEY_NEEDKEY = true;
    form->FKey_BS = u"name=\"wd\""_s;
    form->FKey_Button = u"nothing"_s;
    form->FNeedPostSearch = false;

    ASSERT_TRUE(form->Visit(server.Url(u"/page.html"_s)));
    // One typing call after the main-frame load; the sub-frame load below must not add a second
    // one.
    EXPECT_EQ(form->CountLog(u"before SetOneInputValue_103"_s), 1);

    // A sub-frame's load end neither types the keyword again nor opens the tools.
    form->FNeedAutoOpenDevWindow = true;
    form->crm->ExecuteJavaScript(u"var f = document.createElement('iframe'); f.src = '/inner.html';"
                                 u"document.body.appendChild(f);"_s);
    const QString inner = server.Url(u"/inner.html"_s).toString();
    // Waits on the form's own LoadEnds for a non-main frame at the inner URL.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const TBrowserFrame &frame : form->LoadEnds)
                if (!frame.IsMain() && frame.GetUrl() == inner)
                    return true;
            return false;
        },
        8000));
    EXPECT_EQ(form->CountLog(u"before SetOneInputValue_103"_s), 1);
    EXPECT_FALSE(form->DevTools->isVisible());
    form->FNeedAutoOpenDevWindow = false;

    // A popup loads into the same browser.
    form->crm->ExecuteJavaScript(u"document.getElementById('l').click();"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->MainLoaded(server.Url(u"/target.html"_s).toString()); },
                                LoadTimeoutMs));
    EXPECT_EQ(form->Eval(u"document.body.textContent"_s), u"popup target"_s);
}

TEST(EditorSubBase, FindElementMenuOpensTheDeveloperTools)
{
    THttpTestServer server;
    server.Serve(u"/page.html"_s, "<html><body style=\"height:600px\">page</body></html>");
    auto form = MakeForm();
    ASSERT_TRUE(form->Visit(server.Url(u"/page.html"_s)));

    // The context menu carries "查找元素"; choosing it opens the tools at the click point.
    const QPoint click(40, 300);
    // Mouse events go to the view's focus proxy, the widget that draws the page, not to crm
    // itself.
    QWidget *surface = form->crm->focusProxy();
    ASSERT_NE(surface, nullptr);
    QTest::mouseClick(surface, Qt::RightButton, Qt::NoModifier, click);
    QMenu *menu = nullptr;
    // The context menu appears as a child QMenu of crm after the click is processed, so it is
    // polled for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = form->crm->findChild<QMenu *>()) != nullptr; }, 8000));
    QAction *find = nullptr;
    QStringList labels;
    for (QAction *action : menu->actions()) {
        labels.append(action->text());
        if (action->text() == u"查找元素"_s)
            find = action;
    }
    ASSERT_NE(find, nullptr) << labels.join(u'|').toStdString();
    EXPECT_TRUE(labels.contains(u"后退"_s));
    EXPECT_TRUE(labels.contains(u"前进"_s));
    EXPECT_TRUE(labels.contains(u"查看源码"_s)) << labels.join(u'|').toStdString();
    // The entry before the last must be a separator.
    EXPECT_TRUE(menu->actions().at(menu->actions().size() - 2)->isSeparator());
    find->trigger();
    menu->close();
    // The right-click point is kept in FmousePoint, where the tools are to inspect.
    EXPECT_EQ(form->FmousePoint, click);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->DevTools->isVisible(); }, 5000));
    EXPECT_TRUE(form->crm->DevToolsShown());
    // Closing hides the tools panel and makes the browser report its tools as no longer shown.
    form->CloseDevWindow();
    EXPECT_FALSE(form->DevTools->isVisible());
    EXPECT_FALSE(form->crm->DevToolsShown());
}

TEST(EditorSubBase, AWorkerSetsTheAutomationWindowThroughABlockingCall)
{
    auto form = MakeForm();
    // Cleared first, so the check after the thread ends shows that the worker's call set it.
    SetCurrentAutomationWindow(nullptr);
    // As the extraction worker reaches its window: one blocking call, run on the main thread.
    TEditor_SubBaseFrm *window = form.get();
    std::unique_ptr<QThread> worker(QThread::create([window] {
        // BlockingQueuedConnection runs the lambda on the window's thread, the main one, and
        // blocks the worker until it returns; qWaitFor keeps the main event loop turning
        // meanwhile.
        QMetaObject::invokeMethod(window, [window] { SetCurrentAutomationWindow(window); },
                                  Qt::BlockingQueuedConnection);
    }));
    worker->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker->isFinished(); }, 5000));
    EXPECT_EQ(CurrentAutomationWindow(), form.get());
}

TEST(EditorSubBaseDeathTest, TheAutomationWindowIsNotSetFromAnotherThread)
{
    // The threadsafe style runs the death test in a freshly started copy of the test binary, which
    // suits a test that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The call comes from a std::thread, not the main thread, and must end the process with the
    // message matched below.
    auto fromAWorker = [] { std::thread([] { SetCurrentAutomationWindow(nullptr); }).join(); };
    EXPECT_DEATH(fromAWorker(), "SetCurrentAutomationWindow called off the main thread");
}

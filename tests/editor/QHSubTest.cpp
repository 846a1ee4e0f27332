/*
 * Drives the rule editor's sub-dialog through its cut, expression and code call types with
 * synthesized key presses and mouse clicks. It checks which page, caption, code button and memo
 * texts SetParam2 leaves, and what the OK button refuses or accepts. It also checks what Clear and
 * the code button write. Each test creates a TTempHome first, so the form's settings go to a
 * throwaway home, and TScriptedMessages captures message boxes instead of showing them. The two
 * browser tests point the dialog at a local HTTP server and wait on its request log or the
 * load-end signal, because page loading and scripts finish asynchronously.
 */
#include "EditorDialogsTest.h"
#include "Editor_QHSubUnit.h"
#include "HttpTestServer.h"
#include "PlainMemo.h"
#include "QtPrinters.h"
#include "ScriptedMessages.h"
#include "TempHome.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Sends one press and one release per character, with Key_unknown and the character as the event
// text, so the edit inserts it as typed input.
void TypeText(QWidget *widget, const QString &text)
{
    // Focus goes to the widget first so it handles the events as the active input.
    widget->setFocus();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// A dialog with nothing to visit: these cases are about the edits, not the page.
std::unique_ptr<TEditor_QHSubFrm> Open(int callType, const QString &text)
{
    auto form = CreateForm<TEditor_QHSubFrm>();
    form->SetParam2(callType, text, QString(), QString(), QString(), QString(), true);
    return form;
}

// One row of the mode table. Page is the expected PageControl1 index, CodeButton whether btnCode
// shows, and Front, Back and Area the expected texts of edtStart, edtEnd and edtOneElement.
struct TModeCase
{
    const char *Name;
    int CallType;
    QString Text;
    int Page;
    QString Caption;
    bool CodeButton;
    QString Front, Back, Area;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TModeCase &c, std::ostream *out)
{
    *out << c.Name;
}

class QHSubModes : public ::testing::TestWithParam<TModeCase>
{
};

// The form is shown before checking, because a child's isVisible is only true once its window is
// shown. The tab bar must stay hidden in every mode, so the page depends on the call type alone.
TEST_P(QHSubModes, SetParam2ShowsThePageCaptionAndText)
{
    TTempHome home;
    const TModeCase &c = GetParam();
    auto form = Open(c.CallType, c.Text);
    form->show();
    EXPECT_EQ(form->FCallType, c.CallType);
    EXPECT_EQ(form->PageControl1->currentIndex(), c.Page);
    EXPECT_FALSE(form->PageControl1->tabBar()->isVisible());
    EXPECT_EQ(form->windowTitle(), c.Caption);
    EXPECT_EQ(form->btnCode->isVisible(), c.CodeButton);
    EXPECT_EQ(MemoText(form->edtStart), c.Front);
    EXPECT_EQ(MemoText(form->edtEnd), c.Back);
    EXPECT_EQ(MemoText(form->edtOneElement), c.Area);
}

// The cut rows trace the split: markers around "<b>" and "</b>" fill front and back separately,
// text without markers goes into both edits, and blank text leaves all three empty. Expression and
// code use page 1 with btnCode visible. Only empty code text is replaced by CodeFrameText(). The
// name lambda turns each row's Name into the test suffix.
INSTANTIATE_TEST_SUITE_P(
    Table, QHSubModes,
    ::testing::Values(
        TModeCase{"cut_splits", QHCut, u"{#start#}<b>{#@#}{#end#}</b>{#@#}"_s, 0, u"前后字符串截取"_s, false, u"<b>"_s,
                  u"</b>"_s, {}},
        TModeCase{"cut_without_markers", QHCut, u"<em>"_s, 0, u"前后字符串截取"_s, false, u"<em>"_s, u"<em>"_s, {}},
        TModeCase{"cut_blank_leaves_edits", QHCut, u" \r\n "_s, 0, u"前后字符串截取"_s, false, {}, {}, {}},
        TModeCase{"expression_empty", QHExpression, {}, 1, u"提取元素关键词"_s, true, {}, {}, {}},
        TModeCase{"expression_text", QHExpression, u"class=\"next\""_s, 1, u"提取元素关键词"_s, true, {}, {},
                  u"class=\"next\""_s},
        TModeCase{"code_empty_gets_frame", QHCode, u"  "_s, 1, u"编写代码"_s, true, {}, {}, CodeFrameText()},
        TModeCase{"code_text", QHCode, u"unit A;\r\nend."_s, 1, u"编写代码"_s, true, {}, {}, u"unit A;\r\nend."_s}),
    [](const auto &info) { return std::string(info.param.Name); });

// OK first refuses with the start-empty message, then with the end-empty one, keeping the dialog
// open and Rejected. Once both edits are filled it accepts with each part trimmed and wrapped in
// the markers.
TEST(QHSub, CutOkRefusesEmptyStringsThenReturnsTheTrimmedExpression)
{
    TTempHome home;
    TScriptedMessages messages;
    auto form = Open(QHCut, QString());
    form->show();
    EXPECT_EQ(form->btnStart->text(), u"确定"_s);

    QTest::mouseClick(form->btnStart, Qt::LeftButton);
    EXPECT_EQ(messages.Texts(), QStringList{u"开头字符串为空，请输入后继续！"_s});
    TypeText(form->edtStart, u"  <td class=\"p\"> "_s);
    QTest::mouseClick(form->btnStart, Qt::LeftButton);
    EXPECT_EQ(messages.Texts().value(1), u"结尾字符串为空，请输入后继续！"_s);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);

    TypeText(form->edtEnd, u"</td>"_s);
    QTest::mouseClick(form->btnStart, Qt::LeftButton);
    // The count stays at 2, so the accepting click shows no further message.
    EXPECT_EQ(messages.Texts().size(), 2);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->RetResult, u"{#start#}<td class=\"p\">{#@#}{#end#}</td>{#@#}"_s);
}

// The empty-text message is built from the window title as it is when OK is pressed, so a prefix
// set after SetParam2 appears in it. The accepted result is the trimmed element text.
TEST(QHSub, ExpressionOkNamesTheCaptionAsItIsThen)
{
    TTempHome home;
    TScriptedMessages messages;
    auto form = Open(QHExpression, u"   "_s);
    form->setWindowTitle(u"价格--"_s + form->windowTitle());
    form->show();
    QTest::mouseClick(form->btnStart, Qt::LeftButton);
    EXPECT_EQ(messages.Texts(), QStringList{u"价格--提取元素关键词为空，请输入后继续！"_s});
    TypeText(form->edtOneElement, u" id=\"price\" "_s);
    QTest::mouseClick(form->btnStart, Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->RetResult, u"id=\"price\""_s);
}

// Clear empties all three memos, including edtOneElement, which belongs to the other page. btnCode
// overwrites existing text ("old") with the code frame.
TEST(QHSub, ClearEmptiesEverythingAndCodeButtonWritesTheFrame)
{
    TTempHome home;
    auto form = Open(QHCut, u"{#start#}a{#@#}{#end#}b{#@#}"_s);
    form->edtOneElement->setPlainText(u"x"_s);
    form->show();
    QTest::mouseClick(form->btnClear, Qt::LeftButton);
    EXPECT_TRUE(form->edtStart->toPlainText().isEmpty());
    EXPECT_TRUE(form->edtEnd->toPlainText().isEmpty());
    EXPECT_TRUE(form->edtOneElement->toPlainText().isEmpty());

    auto code = Open(QHExpression, u"old"_s);
    code->show();
    QTest::mouseClick(code->btnCode, Qt::LeftButton);
    EXPECT_EQ(MemoText(code->edtOneElement), CodeFrameText());
}

// The constants are read through FL->GetConst on a freshly created form, so registration happens
// at construction.
TEST(QHSub, TextsAreRegisteredAfterTheBaseConstants)
{
    TTempHome home;
    auto form = CreateForm<TEditor_QHSubFrm>();
    EXPECT_EQ(form->FL->GetConst(u"Null"_s, true), u"为空，请输入后继续！"_s);
    EXPECT_EQ(form->FL->GetConst(u"Element"_s, true), u"提取元素关键词"_s);
    EXPECT_EQ(form->FL->GetConst(u"Code"_s, true), u"编写代码"_s);
    EXPECT_EQ(form->FL->GetConst(u"FormCaption"_s, true), u"内容"_s);
    // The developer tools wait for the user: opened with every page they would hide it.
    EXPECT_FALSE(form->FNeedAutoOpenDevWindow);
}

// The page's search form submits to /search, so the request tells what was typed and
// whether the button was clicked.
const QByteArray SearchPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>搜索</title></head>
<body><form action="/search" method="get">
<input type="text" name="q" id="kw" value="">
<input type="submit" id="go" value="搜一下">
</form><p class="price">价格：12元</p></body></html>)";

// SetParam2 receives the address, keyword, search box and button keys, so the dialog loads the
// page, fills the box and submits. The server log then holds a /search request whose query carries
// the keyword.
TEST(QHSub, VisitsThePageRunsTheSearchAndOpensTheDeveloperToolsOnF12)
{
    TTempHome home;
    THttpTestServer server;
    server.Serve(u"/index.html"_s, SearchPage);
    server.Serve(u"/search"_s, "<html><body>results</body></html>");

    auto form = CreateForm<TEditor_QHSubFrm>();
    form->show();
    const QString url = server.Url(u"/index.html"_s).toString();
    form->SetParam2(QHExpression, u"id=\"kw\""_s, url, u"手机"_s, u"id=\"kw\""_s, u"id=\"go\""_s, true);
    EXPECT_EQ(form->edAddress->text(), url);
    EXPECT_TRUE(form->FIsKEY_NEEDKEY);

    // Waits up to 30 s on the server's log. On failure the message lists every request seen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.Requests().join(u' ').contains(u"/search?"_s); }, 30000))
        << server.Requests().join(u", "_s).toStdString();
    const QString search = server.Requests().filter(u"/search?"_s).value(0);
    // Request paths come back percent-encoded, so a dummy host is prefixed to let QUrl decode the
    // query for comparison.
    EXPECT_EQ(QUrl(u"http://h"_s + search).query(QUrl::FullyDecoded), u"q=手机"_s);
    // The first request must be the page itself, which shows the search ran after the page load.
    EXPECT_EQ(server.Requests().value(0), u"/index.html"_s);

    // The page keeps the height; the tools come with F12 or their button, and go the same way.
    EXPECT_FALSE(form->DevTools->isVisible());
    // F12 goes to the form itself, and opening the tools also checks btnDevTools. Clicking the
    // button afterwards closes them and unchecks it, so both routes share one state.
    QTest::keyClick(form.get(), Qt::Key_F12);
    EXPECT_TRUE(form->DevTools->isVisible());
    EXPECT_TRUE(form->btnDevTools->isChecked());
    EXPECT_GT(form->crm->height(), form->DevTools->height());
    QTest::mouseClick(form->btnDevTools, Qt::LeftButton);
    EXPECT_FALSE(form->DevTools->isVisible());
    EXPECT_FALSE(form->btnDevTools->isChecked());
}

// Runs after any page script the dialog queued at its load end (the engine runs them in order).
QString SearchBoxValue(TEditor_QHSubFrm *form)
{
    QString value;
    bool answered = false;
    // The script result arrives asynchronously. The locals are written from the callback while
    // qWaitFor spins the event loop.
    form->crm->page()->runJavaScript(u"document.getElementById('kw').value"_s, [&](const QVariant &result) {
        value = result.toString();
        answered = true;
    });
    // If no answer comes within 10 s the check fails and an empty string is returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000));
    return value;
}

// The blank key "  " trims to empty, so FIsKEY_NEEDKEY is false and the box keeps its empty value.
// With id="kw" the keyword lands in the box.
TEST(QHSub, KeywordIsTypedOnlyWhenASearchBoxIsGiven)
{
    TTempHome home;
    THttpTestServer server;
    server.Serve(u"/index.html"_s, SearchPage);
    for (const QString &keyBs : {u"  "_s, u"id=\"kw\""_s}) {
        auto form = CreateForm<TEditor_QHSubFrm>();
        form->show();
        // Connected after the dialog's own handler, so the dialog has done its load end first.
        QSignalSpy loaded(form->crm, &TBrowserControl::LoadEnd);
        form->SetParam2(QHCut, QString(), server.Url(u"/index.html"_s).toString(), u"手机"_s, keyBs, u"id=\"go\""_s,
                        false);
        EXPECT_EQ(form->FIsKEY_NEEDKEY, !keyBs.trimmed().isEmpty());
        // ASSERT stops the test if the page never loads, since querying the box would then fail
        // anyway.
        ASSERT_TRUE(loaded.wait(30000));
        EXPECT_EQ(SearchBoxValue(form.get()), keyBs.trimmed().isEmpty() ? QString() : u"手机"_s) << keyBs.toStdString();
    }
}

} // namespace

/*
 * Drives the rule editor with the real dialogs installed. Each test checks that an ellipsis button
 * or grid cell opens the right modal dialog with the right prefill, and that the answer is written
 * back or the field is kept when the dialog is closed or cancelled. A test queues its action with
 * WhenModal before the click that opens the dialog, because the dialog runs with exec() and the
 * click returns only once it is closed. The action first records what the dialog showed, then
 * presses OK or closes it. A local HTTP server supplies a page to load, and fixtures under
 * dialogs/ supply rule trees for the picker.
 */
#include "ButtonEdit.h"
#include "ContentGrid.h"
#include "EditorDialogsTest.h"
#include "EditorUnit.h"
#include "Editor_FuncSubUnit.h"
#include "Editor_QHSubUnit.h"
#include "HttpTestServer.h"
#include "InstallEditorDialogs.h"
#include "PlainMemo.h"
#include "QtPrinters.h"
#include "ScriptedMessages.h"
#include "SelectDialogUnit.h"
#include "TempHome.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The id every editor in this file is opened with.
const QString RuleId = u"26121308301200012001"_s;

// The rule editor as the program opens it, with the real dialogs behind its hooks.
std::unique_ptr<TEditorFrm> OpenEditor()
{
    auto editor = CreateForm<TEditorFrm>();
    editor->SetParam(RuleId, u"规则A"_s);
    // The hooks are filled before SetDialogs, so the editor is handed the real dialogs and not
    // empty hooks.
    TEditorDialogs dialogs;
    InstallEditorDialogs(dialogs);
    editor->SetDialogs(dialogs);
    editor->show();
    // Waiting until the window is exposed keeps later clicks from landing on a window that is not
    // yet shown.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    return editor;
}

// What the cut dialog showed when it came up.
struct TSeen
{
    bool Opened = false;
    QString Caption, Address, Front, Back, Area;
    int Page = -1;
    bool NeedPostSearch = false;
    QString KeyWord, KeyBs;
};

// Reads the dialog as it first comes up, before the action edits anything, so the test can check
// what the editor prefilled.
TSeen Look(TEditor_QHSubFrm *form)
{
    return {true,
            form->windowTitle(),
            form->edAddress->text(),
            MemoText(form->edtStart),
            MemoText(form->edtEnd),
            MemoText(form->edtOneElement),
            form->PageControl1->currentIndex(),
            form->FNeedPostSearch,
            form->FKeyWord,
            form->FKey_BS};
}

// A missing fixture fails the test through the EXPECT and yields empty bytes.
QByteArray Fixture(const QString &name)
{
    QFile file(FixturePath(u"dialogs/"_s + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// A page with a "next" link. It gives the expression dialog a real address to load.
const QByteArray Page = R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head>
<body><a class="next" href="/2">下一页</a></body></html>)";

} // namespace

TEST(EditorDialogsWiring, ButtonEditOpensExpressionModeOnTheRulePageAndWritesBack)
{
    TTempHome home;
    THttpTestServer server;
    server.Serve(u"/list.html"_s, Page);
    auto editor = OpenEditor();
    const QString url = server.Url(u"/list.html"_s).toString();
    editor->edtURLS->setText(url);
    editor->edtPageBS->setText(u"class=\"old\""_s);

    TSeen seen;
    // The action is queued before the click, because the click blocks in exec() until btnStart or
    // close() ends the dialog.
    WhenModal<TEditor_QHSubFrm>([&](TEditor_QHSubFrm *form) {
        seen = Look(form);
        form->edtOneElement->setPlainText(u"  class=\"next\"\r\n"_s);
        QTest::mouseClick(form->btnStart, Qt::LeftButton);
    });
    // The button of the paging identifier edit opens the dialog in expression mode, over the start
    // address.
    QTest::mouseClick(editor->edtPageBS->Button(), Qt::LeftButton);
    ASSERT_TRUE(seen.Opened);
    EXPECT_EQ(seen.Caption, u"提取元素关键词"_s);
    EXPECT_EQ(seen.Page, TEditor_QHSubFrm::PageOneElement);
    EXPECT_EQ(seen.Area, u"class=\"old\""_s);
    EXPECT_EQ(seen.Address, url);
    // The paging identifier asks for the search to be posted before the page is read.
    EXPECT_TRUE(seen.NeedPostSearch);
    // The dialog trims its result: the blanks and the CR LF typed into the area are gone.
    EXPECT_EQ(editor->edtPageBS->text(), u"class=\"next\""_s);

    // A login identifier does not post the search; closing the dialog keeps the text.
    editor->edtLoginPostBS->setText(u"id=\"login\""_s);
    // seen is reset so that a dialog that never opened shows as Opened false, rather than the
    // first dialog's values.
    seen = {};
    WhenModal<TEditor_QHSubFrm>([&](TEditor_QHSubFrm *form) {
        seen = Look(form);
        form->edtOneElement->setPlainText(u"changed"_s);
        form->close();
    });
    QTest::mouseClick(editor->edtLoginPostBS->Button(), Qt::LeftButton);
    ASSERT_TRUE(seen.Opened);
    EXPECT_FALSE(seen.NeedPostSearch);
    EXPECT_EQ(editor->edtLoginPostBS->text(), u"id=\"login\""_s);
}

TEST(EditorDialogsWiring, ValueEllipsisOpensTheModeOfTheRowAndWritesBackOrKeepsTheCell)
{
    TTempHome home;
    auto editor = OpenEditor();
    // A test address of blanks counts as none.
    editor->edtURL_TEST->setText(u"  "_s);
    TContentGrid *grid = editor->sgMemo;
    QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
    grid->SetCell(u"NAME"_s, 1, u"价格"_s);
    grid->SetCell(u"VALUE"_s, 1, u"{#start#}<b>{#@#}{#end#}</b>{#@#}"_s);

    TSeen seen;
    WhenModal<TEditor_QHSubFrm>([&](TEditor_QHSubFrm *form) {
        seen = Look(form);
        form->edtEnd->setPlainText(u" </i> "_s);
        QTest::mouseClick(form->btnStart, Qt::LeftButton);
    });
    // Emitting EllipsisClick directly stands in for the cell's button. The caption is the row's
    // NAME, "--", and the mode's title.
    emit grid->EllipsisClick(1, u"VALUE"_s);
    ASSERT_TRUE(seen.Opened);
    EXPECT_EQ(seen.Caption, u"价格--前后字符串截取"_s);
    EXPECT_EQ(seen.Page, TEditor_QHSubFrm::PageCut);
    EXPECT_EQ(seen.Front, u"<b>"_s);
    EXPECT_EQ(seen.Back, u"</b>"_s);
    // Only the back string changed, and it was trimmed, so the rebuilt expression keeps <b> and
    // takes </i>.
    EXPECT_EQ(grid->Cell(u"VALUE"_s, 1), u"{#start#}<b>{#@#}{#end#}</i>{#@#}"_s);

    // Code mode on an empty cell shows the frame; a cancel leaves the cell empty.
    grid->SetCell(u"TCSTYLE"_s, 1, u"3-执行代码"_s);
    grid->SetCell(u"VALUE"_s, 1, QString());
    seen = {};
    WhenModal<TEditor_QHSubFrm>([&](TEditor_QHSubFrm *form) {
        seen = Look(form);
        form->close();
    });
    emit grid->EllipsisClick(1, u"VALUE"_s);
    ASSERT_TRUE(seen.Opened);
    EXPECT_EQ(seen.Caption, u"价格--编写代码"_s);
    // An empty cell in code mode is prefilled with CodeFrameText, so the user starts from the unit
    // skeleton.
    EXPECT_EQ(seen.Area, CodeFrameText());
    // close() is a cancel, so the frame shown in the dialog is not written into the cell.
    EXPECT_EQ(grid->Cell(u"VALUE"_s, 1), QString());

    // Expression mode with the search settings of the rule.
    editor->chkNeedKey->setChecked(true);
    editor->edtKey->setText(u" 手机 "_s);
    editor->edtKeyBS->setText(u"id=\"kw\""_s);
    grid->SetCell(u"TCSTYLE"_s, 1, u"2-正则表达式提取"_s);
    grid->SetCell(u"VALUE"_s, 1, u"\\d+"_s);
    seen = {};
    WhenModal<TEditor_QHSubFrm>([&](TEditor_QHSubFrm *form) {
        seen = Look(form);
        form->edtOneElement->setPlainText(u"(\\d+)元"_s);
        QTest::mouseClick(form->btnStart, Qt::LeftButton);
    });
    emit grid->EllipsisClick(1, u"VALUE"_s);
    ASSERT_TRUE(seen.Opened);
    EXPECT_EQ(seen.Area, u"\\d+"_s);
    // The keyword reaches the dialog trimmed: " 手机 " becomes "手机". The search identifier is passed
    // as typed.
    EXPECT_EQ(seen.KeyWord, u"手机"_s);
    EXPECT_EQ(seen.KeyBs, u"id=\"kw\""_s);
    EXPECT_EQ(grid->Cell(u"VALUE"_s, 1), u"(\\d+)元"_s);
}

TEST(EditorDialogsWiring, AssociatedRuleEllipsisUsesThePicker)
{
    TTempHome home;
    // The fixture tree holds the rules the picker lists.
    home.Write(u"MainData.ini"_s, Fixture(u"MainData.ini"_s));
    auto editor = OpenEditor();
    TContentGrid *grid = editor->sgMemo;
    QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
    grid->SetCell(u"GLVALUE"_s, 1, u"体育"_s);
    grid->SetCell(u"GLVALUE_ID"_s, 1, u"26121300000000000004"_s);

    QString preselected;
    WhenModal<TSelectDialogFrm>([&](TSelectDialogFrm *form) {
        // The picker opens with the row's current associated rule selected. SelectedNode may be
        // null, and then the recorded name is empty.
        preselected = form->SelectedNode() ? form->SelectedNode()->text(0) : QString();
        const auto found = form->TV->findItems(u"每日要闻"_s, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        form->TV->setCurrentItem(found.first());
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
    });
    emit grid->EllipsisClick(1, u"GLVALUE"_s);
    EXPECT_EQ(preselected, u"体育"_s);
    EXPECT_EQ(grid->Cell(u"GLVALUE"_s, 1), u"每日要闻"_s);
    // OK writes both the chosen node's name and its id into the two cells.
    EXPECT_EQ(grid->Cell(u"GLVALUE_ID"_s, 1), u"26121300000000000002"_s);

    bool opened = false;
    // Choosing another node and then closing without OK must leave both cells as they were.
    WhenModal<TSelectDialogFrm>([&](TSelectDialogFrm *form) {
        opened = true;
        form->TV->setCurrentItem(form->TV->topLevelItem(1));
        form->close();
    });
    emit grid->EllipsisClick(1, u"GLVALUE"_s);
    EXPECT_TRUE(opened);
    EXPECT_EQ(grid->Cell(u"GLVALUE"_s, 1), u"每日要闻"_s);
    EXPECT_EQ(grid->Cell(u"GLVALUE_ID"_s, 1), u"26121300000000000002"_s);
}

TEST(EditorDialogsWiring, UnreadableRuleTreeIsReportedAndTheCellKept)
{
    TTempHome home;
    // With the badtype fixture the tree cannot be read. The editor shows exactly one error message
    // and opens no picker, so both cells keep their values.
    home.Write(u"MainData.ini"_s, Fixture(u"MainData-badtype.ini"_s));
    TScriptedMessages messages;
    auto editor = OpenEditor();
    TContentGrid *grid = editor->sgMemo;
    QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
    grid->SetCell(u"GLVALUE"_s, 1, u"体育"_s);
    grid->SetCell(u"GLVALUE_ID"_s, 1, u"X"_s);
    emit grid->EllipsisClick(1, u"GLVALUE"_s);
    ASSERT_EQ(messages.Shown().size(), 1);
    EXPECT_EQ(messages.Shown().at(0).Kind, TMsgKind::Error);
    EXPECT_FALSE(messages.Shown().at(0).Text.isEmpty());
    EXPECT_EQ(grid->Cell(u"GLVALUE"_s, 1), u"体育"_s);
    EXPECT_EQ(grid->Cell(u"GLVALUE_ID"_s, 1), u"X"_s);
}

TEST(EditorDialogsWiring, ProcessingEllipsisUsesTheCatalogue)
{
    TTempHome home;
    auto editor = OpenEditor();
    TContentGrid *grid = editor->sgMemo;
    QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
    grid->SetCell(u"PRORESULT"_s, 1, u"{VALUE}"_s);

    QString shown;
    WhenModal<TEditor_FuncSubFrm>([&](TEditor_FuncSubFrm *form) {
        shown = form->mmValue->toPlainText();
        form->mmValue->moveCursor(QTextCursor::End);
        form->sgFunc->selectRow(1);
        // A double-click on a catalogue row inserts its function at the cursor. The cursor was
        // moved to the end, so "Trim({VALUE})" follows the existing "{VALUE}".
        form->sgFuncDblClick();
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
    });
    emit grid->EllipsisClick(1, u"PRORESULT"_s);
    EXPECT_EQ(shown, u"{VALUE}"_s);
    EXPECT_EQ(grid->Cell(u"PRORESULT"_s, 1), u"{VALUE}Trim({VALUE})"_s);

    WhenModal<TEditor_FuncSubFrm>([](TEditor_FuncSubFrm *form) {
        // Clear, then reject: a cancelled dialog discards even the cleared text, and the cell
        // keeps the earlier result.
        QTest::mouseClick(form->btnClear, Qt::LeftButton);
        form->reject();
    });
    emit grid->EllipsisClick(1, u"PRORESULT"_s);
    EXPECT_EQ(grid->Cell(u"PRORESULT"_s, 1), u"{VALUE}Trim({VALUE})"_s);
}

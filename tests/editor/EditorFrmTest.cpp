/*
 * Tests the rule editor window TEditorFrm through its widgets. It covers opening a new or stored
 * rule, the flow chart that switches pages, the check boxes and combos that show panels, the
 * content grid's rows, saving to the rule store and reopening from it. Input goes through sent key
 * presses and clicks wherever the handling of typed text matters. TScriptedMessages answers the
 * editor's questions and records every message text in order. Dialog hooks in TEditorDialogs are
 * replaced by lambdas that record what the editor asks and feed back answers. The element field
 * tests load a page from a local HTTP server into the embedded browser. Each test works in its own
 * TTempHome, where the store file starts absent.
 */
#include "EditorUnit.h"

#include "BrowserControl.h"
#include "ButtonEdit.h"
#include "ElementFieldDialog.h"
#include "ContentGrid.h"
#include "FlowChart.h"
#include "HttpTestServer.h"
#include "RuleContent.h"
#include "RuleStore.h"
#include "ScriptedMessages.h"
#include "StoreError.h"
#include "TempHome.h"

#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// These defaults are the id and name most tests use. SetParam comes before show(), so the window
// appears with the rule already loaded.
std::unique_ptr<TEditorFrm> OpenEditor(const QString &id = u"26121308301200012001"_s, const QString &name = u"规则A"_s)
{
    auto editor = CreateForm<TEditorFrm>();
    editor->SetParam(id, name);
    editor->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    return editor;
}

void ClickBox(TEditorFrm &editor, int box)
{
    // Clicks the centre of flow chart box `box`. The tests show that box n brings up page n of
    // PageControl1.
    QTest::mouseClick(editor.FlowChart1, Qt::LeftButton, {}, editor.FlowChart1->BoxRect(box).center());
}

// Key presses carrying the text, which also works for characters that have no key code.
void KeyText(QWidget *widget, const QString &text)
{
    // Each character goes as its own press and release with Key_unknown, so the widget takes the
    // character from the event's text. This works for Chinese text, which has no key codes.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

void Type(QLineEdit *edit, const QString &text)
{
    // The field is cleared first, because KeyText only inserts at the cursor.
    edit->clear();
    KeyText(edit, text);
}

// A check box reacts to clicks on its box and caption, not on the empty rest of its row.
void Click(QCheckBox *box)
{
    // x = 6 lands on the indicator itself; a click in the middle of a wide check box would hit
    // empty space and do nothing.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Types into a grid cell through its editor, as a person does: select, F2, type, Enter.
void TypeInCell(TContentGrid *grid, int row, const QString &column, const QString &text)
{
    grid->setCurrentIndex(grid->CellIndex(column, row));
    QTest::keyClick(grid, Qt::Key_F2);
    // F2 opens the cell's editor and gives it focus, so the focus widget is that editor. In a
    // combo box cell, its line edit is selected so the typed text replaces the old value.
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        combo->lineEdit()->selectAll();
        KeyText(combo, text);
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->selectAll();
        KeyText(line, text);
    } else {
        ADD_FAILURE() << "no text editor in the cell";
    }
    // Return goes to whatever holds focus now, the cell editor, which commits the value.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The view closes the editor through a queued call.
    EXPECT_TRUE(QTest::qWaitFor([grid] { return !grid->IsEditing(); }, 1000));
}

} // namespace

TEST(EditorFrm, NewRuleOpensWithItsDefaults)
{
    TTempHome home;
    auto editor = OpenEditor();
    EXPECT_EQ(editor->windowTitle(), u"规则A--采集规则编辑"_s);
    EXPECT_EQ(editor->FID, u"26121308301200012001"_s);
    EXPECT_EQ(editor->PageControl1->currentIndex(), 0);
    EXPECT_EQ(editor->FlowChart1->Selected(), 0);
    EXPECT_EQ(editor->cbbSource->currentText(), u"1-网页"_s);
    EXPECT_EQ(editor->edtWaitTime->text(), u"2"_s);
    EXPECT_EQ(editor->cbbPageType->currentText(), u"1-通过点击按钮"_s);
    for (QCheckBox *box : {editor->chkNeedKey, editor->chkNeedLogin, editor->chkNeedPage})
        EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(editor->pnlKey->isHidden());
    EXPECT_TRUE(editor->pnlLogin->isHidden());
    EXPECT_TRUE(editor->pnlPage->isHidden());
    EXPECT_TRUE(editor->pnlElement->isHidden());
    EXPECT_TRUE(editor->PageControl1->tabBar()->isHidden());
    // A new rule starts with one empty row, not with none. Its NO cell stays empty until btnAdd
    // fills the row.
    EXPECT_EQ(editor->sgMemo->DataRowCount(), 1);
    EXPECT_EQ(editor->sgMemo->Cell(u"NO"_s, 1), QString());
    // The grid always has its ten fixed columns, whatever a stored memo holds.
    EXPECT_EQ(editor->sgMemo->model()->columnCount(), 10);
    EXPECT_EQ(editor->edtLoginPwd->echoMode(), QLineEdit::Password);
}

TEST(EditorFrm, FlowChartAndTogglesDriveThePages)
{
    TTempHome home;
    auto editor = OpenEditor();
    // The boxes are clicked out of order, so each one is checked against a page other than the one
    // already showing.
    for (int box : {3, 1, 4, 2, 0}) {
        ClickBox(*editor, box);
        EXPECT_EQ(editor->PageControl1->currentIndex(), box);
    }
    ClickBox(*editor, 1);
    Click(editor->chkNeedKey);
    EXPECT_TRUE(editor->pnlKey->isVisible());
    Click(editor->chkNeedLogin);
    EXPECT_TRUE(editor->pnlLogin->isVisible());
    EXPECT_GT(editor->pnlLogin->y(), editor->pnlKey->y()) << "the login panel sits below the search panel";
    Click(editor->chkNeedKey);
    EXPECT_FALSE(editor->pnlKey->isVisible());

    ClickBox(*editor, 2);
    // Index 1 of the source shows pnlElement. Setting the edit text back to "1-网页" hides the panel
    // again, so the editor follows the combo's text as well as its index.
    editor->cbbSource->setCurrentIndex(1);
    EXPECT_TRUE(editor->pnlElement->isVisible());
    editor->cbbSource->setEditText(u"1-网页"_s);
    EXPECT_FALSE(editor->pnlElement->isVisible());

    ClickBox(*editor, 3);
    Click(editor->chkNeedPage);
    EXPECT_TRUE(editor->pnlPage->isVisible());
    EXPECT_FALSE(editor->cbbPageType->isVisible());
    // The page type combo stays hidden with paging turned on, yet its text still switches the
    // label between the code and the button caption.
    editor->cbbPageType->setEditText(u"2-执行代码"_s);
    EXPECT_EQ(editor->lblPageBS->text(), u"翻页执行代码"_s);
    editor->cbbPageType->setEditText(u"1-通过点击按钮"_s);
    EXPECT_EQ(editor->lblPageBS->text(), u"翻页按钮标识"_s);

    // The group: closed, its bar alone and whole; open, the hint and both edits as well.
    ClickBox(*editor, 0);
    // A widget counts as wholly inside when it is visible, its rectangle mapped into grpOther lies
    // within the group, and its height is not squeezed below its minimum size hint.
    auto whollyInside = [&](QWidget *w) {
        const QRect inGroup(w->mapTo(editor->grpOther, QPoint(0, 0)), w->size());
        return w->isVisible() && editor->grpOther->rect().contains(inGroup)
               && w->height() >= w->minimumSizeHint().height();
    };
    const QList<QWidget *> items = {editor->lblOtherHint, editor->edtURL_TEST, editor->edtURL_MEMO};
    EXPECT_EQ(editor->grpOther->height(), TEditorFrm::OtherClosedHeight);
    EXPECT_TRUE(editor->btnOther->isVisible());
    for (QWidget *w : items)
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    QTest::mouseClick(editor->btnOther, Qt::LeftButton);
    // Opened, the group takes two fifths of the window's height, rounded down by integer division;
    // a 601-pixel window gives 240.
    EXPECT_EQ(editor->grpOther->height(), editor->height() * 2 / 5);
    EXPECT_TRUE(editor->btnOther->isVisible());
    for (QWidget *w : items)
        EXPECT_TRUE(whollyInside(w)) << w->objectName().toStdString();
    QTest::mouseClick(editor->btnOther, Qt::LeftButton);
    EXPECT_EQ(editor->grpOther->height(), TEditorFrm::OtherClosedHeight);
    EXPECT_TRUE(editor->btnOther->isVisible());
    EXPECT_FALSE(editor->lblOtherHint->isVisible());
}

TEST(EditorFrm, SaveStoresEverySettingAndReopensIt)
{
    TTempHome home;
    TScriptedMessages messages;
    {
        auto editor = OpenEditor();
        Type(editor->edtURLS, u"http://example.com/list"_s);
        Type(editor->edtURL_TEST, u"http://example.com/test"_s);
        Type(editor->edtURL_MEMO, u"memo"_s);
        Click(editor->chkNeedKey);
        Type(editor->edtKey, u"abc"_s);
        Type(editor->edtKeyBS->Edit(), u"<input name=q>"_s);
        Type(editor->edtKeyButton->Edit(), u"搜索"_s);
        Click(editor->chkNeedLogin);
        Type(editor->edtLoginUserNameBS->Edit(), u"user"_s);
        Type(editor->edtLoginUserName, u"张三"_s);
        Type(editor->edtLoginPwdBS->Edit(), u"pwd"_s);
        Type(editor->edtLoginPwd, u"secret"_s);
        Type(editor->edtLoginPostBS->Edit(), u"login"_s);
        editor->cbbSource->setCurrentIndex(1);
        Type(editor->edtElementBS->Edit(), u"<div id=list>"_s);
        Type(editor->edtFirstRecBS->Edit(), u"<li>"_s);
        Type(editor->edtWaitTime, u"5"_s);
        Click(editor->chkNeedPage);
        Type(editor->edtPageBS->Edit(), u"下一页"_s);
        Type(editor->edtMainInfo1, u"提示"_s);
        Type(editor->edtMainInfo2, u"备注"_s);
        // The Yes is queued for the question about missing content fields. The expected texts show
        // that question comes before the success message.
        messages.Answer(TMsgAnswer::Yes); // save a rule without content fields all the same
        QTest::mouseClick(editor->btnSave, Qt::LeftButton);
        EXPECT_EQ(messages.Texts(), (QStringList{u"这条规则运行时会出问题：没有采集内容字段。仍要保存吗？"_s,
                                                 u"恭喜，数据已保存！"_s}));
        EXPECT_TRUE(editor->isVisible()) << "the window stays open after a save";
    }
    TRuleStore store;
    store.Load();
    const std::optional<TRuleRecord> rule = store.Read(u"26121308301200012001"_s);
    ASSERT_TRUE(rule.has_value());
    EXPECT_EQ(rule->AName, u"规则A"_s);
    EXPECT_EQ(rule->UrlUrl, u"http://example.com/list"_s);
    EXPECT_EQ(rule->UrlTest, u"http://example.com/test"_s);
    EXPECT_TRUE(rule->KeyLogin);
    EXPECT_TRUE(rule->KeyNeedKey);
    EXPECT_EQ(rule->KeyBs, u"<input name=q>"_s);
    EXPECT_EQ(rule->LoginPwd, u"secret"_s);
    // Read returns the password in clear while the raw KEY column does not contain it, so the
    // store masks it when writing and unmasks it when reading.
    EXPECT_FALSE(store.Table().V(u"KEY"_s).contains(u"secret"_s)) << "the password is stored masked";
    EXPECT_EQ(rule->MemoSource, u"2-网页中的某个元素"_s);
    EXPECT_EQ(rule->MemoWaitTime, u"5"_s);
    EXPECT_TRUE(rule->PageNeedGoPage);
    EXPECT_EQ(rule->PageGoPageBS, u"下一页"_s);
    EXPECT_EQ(rule->PageType, u"1-通过点击按钮"_s);
    EXPECT_EQ(rule->MainInfo2, u"备注"_s);

    // Reopened under another name, the editor still finds the record by its id and restores every
    // setting from it.
    auto reopened = OpenEditor(u"26121308301200012001"_s, u"改名后"_s);
    EXPECT_EQ(reopened->edtURL_TEST->text(), u"http://example.com/test"_s);
    EXPECT_TRUE(reopened->chkNeedLogin->isChecked());
    EXPECT_EQ(reopened->edtLoginPwd->text(), u"secret"_s);
    EXPECT_EQ(reopened->edtElementBS->text(), u"<div id=list>"_s);
    // Boxes 2 and 3 show that the restored source and paging flag show their panels again.
    ClickBox(*reopened, 2);
    EXPECT_TRUE(reopened->pnlElement->isVisible());
    ClickBox(*reopened, 3);
    EXPECT_TRUE(reopened->pnlPage->isVisible());
    EXPECT_EQ(reopened->edtMainInfo1->text(), u"提示"_s);
}

TEST(EditorFrm, AddDeleteAndRenumberContentRows)
{
    TTempHome home;
    auto editor = OpenEditor();
    TContentGrid *grid = editor->sgMemo;
    ClickBox(*editor, 2);
    QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
    // btnAdd fills the empty starting row instead of appending a second one, and gives it the
    // defaults below.
    EXPECT_EQ(grid->DataRowCount(), 1) << "the empty starting row is reused";
    EXPECT_EQ(grid->Cell(u"NO"_s, 1), u"01"_s);
    EXPECT_EQ(grid->Cell(u"TYPE"_s, 1), u"1-字符"_s);
    EXPECT_EQ(grid->Cell(u"LYSTYLE"_s, 1), u"1-网页"_s);
    EXPECT_EQ(grid->Cell(u"TCSTYLE"_s, 1), u"1-前后字符截取"_s);
    EXPECT_EQ(grid->Cell(u"FTREP"_s, 1), u"0"_s);
    EXPECT_EQ(grid->Cell(u"NOVISIBLE"_s, 1), u"0"_s);
    // Each new row gets a generated ID of 20 characters.
    EXPECT_EQ(grid->Cell(u"ID"_s, 1).size(), 20);
    QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
    QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
    ASSERT_EQ(grid->DataRowCount(), 3);
    // The newest row becomes the selected one.
    EXPECT_EQ(grid->SelectedRow(), 3);
    for (int row = 1; row <= 3; ++row)
        TypeInCell(grid, row, u"NAME"_s, u"字段%1"_s.arg(row));
    // GLVALUE_ID is set directly, as it is one of the cells not typed into. The checks after the
    // delete show that such cells move with their row.
    grid->SetCell(u"GLVALUE_ID"_s, 3, u"R9"_s);
    const QString thirdId = grid->Cell(u"ID"_s, 3);

    // Deleting row 2 pulls row 3 up into its place and renumbers its NO from 03 to 02.
    grid->SelectRow(2);
    QTest::mouseClick(editor->btnDelete, Qt::LeftButton);
    ASSERT_EQ(grid->DataRowCount(), 2);
    EXPECT_EQ(grid->Cell(u"NAME"_s, 2), u"字段3"_s);
    EXPECT_EQ(grid->Cell(u"NO"_s, 2), u"02"_s);
    EXPECT_EQ(grid->Cell(u"GLVALUE_ID"_s, 2), u"R9"_s) << "unseen cells go with their row";
    EXPECT_EQ(grid->Cell(u"ID"_s, 2), thirdId);

    // Dragging row 2 above row 1 in the row header.
    grid->verticalHeader()->moveSection(1, 0);
    EXPECT_EQ(grid->Cell(u"NAME"_s, 1), u"字段3"_s);
    EXPECT_EQ(grid->Cell(u"NO"_s, 1), u"01"_s);
    EXPECT_EQ(grid->Cell(u"NAME"_s, 2), u"字段1"_s);
    EXPECT_EQ(grid->Cell(u"NO"_s, 2), u"02"_s);
    EXPECT_EQ(grid->verticalHeader()->logicalIndex(0), 0) << "the header shows rows in their order again";

    // Two deletes on two rows: the first removes a row, and the second empties the last row
    // instead of removing it.
    QTest::mouseClick(editor->btnDelete, Qt::LeftButton);
    QTest::mouseClick(editor->btnDelete, Qt::LeftButton);
    EXPECT_EQ(grid->DataRowCount(), 1) << "the only row is emptied, not removed";
    EXPECT_EQ(grid->Cell(u"NAME"_s, 1), QString());
    EXPECT_EQ(grid->Cell(u"ID"_s, 1), QString());
    QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
    EXPECT_EQ(grid->DataRowCount(), 1) << "an emptied row is reused again";
}

TEST(EditorFrm, SaveCleansRowsAndKeepsOtherRulesByteForByte)
{
    TTempHome home;
    TScriptedMessages messages;
    {
        // Two other rules are stored first, so the save of a third can be checked to leave them
        // untouched.
        TRuleStore store;
        store.Load();
        TRuleRecord other;
        other.UrlUrl = u"http://other/"_s;
        other.Memo = u"NO,01,NAME,x"_s;
        store.Write(u"OTHER1"_s, u"别的规则"_s, other);
        store.Write(u"OTHER2"_s, u"another"_s, TRuleRecord());
    }
    TRuleStore before;
    before.Load();
    // RawValues holds the stored texts as they were written, so the comparison after the save
    // catches any reformatting of the other records.
    const QStringList other1 = before.RawValues(u"OTHER1"_s);
    const QStringList other2 = before.RawValues(u"OTHER2"_s);

    auto editor = OpenEditor(u"NEW"_s, u"新"_s);
    TContentGrid *grid = editor->sgMemo;
    ClickBox(*editor, 2);
    QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
    QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
    // Typed through the combo editor, so the grid's handling of a chosen source is exercised, not
    // just SetCell.
    TypeInCell(grid, 1, u"LYSTYLE"_s, u"2-固定数据"_s);
    EXPECT_EQ(grid->Cell(u"LYSTYLE"_s, 1), u"2-固定数据"_s);
    // Row 1 gets an associated id but no name. The save drops it along with its extraction mode.
    grid->SetCell(u"GLVALUE_ID"_s, 1, u"R1"_s);
    grid->SetCell(u"GLVALUE"_s, 2, u"详情"_s);
    grid->SetCell(u"GLVALUE_ID"_s, 2, u"R2"_s);
    // A value typed but not yet confirmed is saved too.
    grid->setCurrentIndex(grid->CellIndex(u"NAME"_s, 2));
    QTest::keyClick(grid, Qt::Key_F2);
    KeyText(QApplication::focusWidget(), u"未确认"_s);
    messages.Answer(TMsgAnswer::Yes); // save a rule without a start address all the same
    QTest::mouseClick(editor->btnSave, Qt::LeftButton);
    // Row 1 is fixed data without a name or a value: an empty column, told as well.
    ASSERT_EQ(messages.Texts(), (QStringList{u"这条规则运行时会出问题：没有起始网址，第1行字段是空的（没有名称，也没有截取设置）。仍要保存吗？"_s,
                                             u"恭喜，数据已保存！"_s}));

    TRuleStore after;
    after.Load();
    EXPECT_EQ(after.RawValues(u"OTHER1"_s), other1);
    EXPECT_EQ(after.RawValues(u"OTHER2"_s), other2);
    // The new rule is appended after the two others, at index 2.
    EXPECT_EQ(after.Find(u"NEW"_s), 2);
    const QList<QStringList> rows = RuleContent::Rows(after.Read(u"NEW"_s)->Memo);
    const QStringList columns = RuleContent::ColumnNames();
    ASSERT_EQ(rows.size(), 2);
    // Row 1 is fixed data, so its stored TCSTYLE is empty although btnAdd had filled it with the
    // cut mode.
    EXPECT_EQ(rows.at(0).at(columns.indexOf(u"TCSTYLE"_s)), QString()) << "fixed data has no extraction mode";
    EXPECT_EQ(rows.at(0).at(columns.indexOf(u"GLVALUE_ID"_s)), QString()) << "no name, no associated rule";
    EXPECT_EQ(rows.at(1).at(columns.indexOf(u"GLVALUE_ID"_s)), u"R2"_s);
    EXPECT_EQ(rows.at(1).at(columns.indexOf(u"TCSTYLE"_s)), u"1-前后字符截取"_s);
    EXPECT_EQ(rows.at(1).at(columns.indexOf(u"NAME"_s)), u"未确认"_s);
}

TEST(EditorFrm, StoredContentFieldsLoadInTheFixedColumnOrder)
{
    TTempHome home;
    {
        // Writes a memo whose columns come in another order, with most of the grid's columns
        // missing. This checks that the grid places stored values by column name into its fixed
        // order.
        TPelMemoryDataSet memo;
        memo.Fields()->SetFieldList(u"ID,FTREP,NAME,NO,NOVISIBLE"_s);
        // Row A has an empty FTREP and row B has "0", which covers both check-box cases.
        for (const auto &[id, ftrep, name] : {std::tuple{"A", "", "甲"}, std::tuple{"B", "0", "乙"}}) {
            memo.Append();
            memo.S(u"ID"_s, QString::fromLatin1(id));
            memo.S(u"FTREP"_s, QString::fromLatin1(ftrep));
            memo.S(u"NAME"_s, QString::fromUtf8(name));
            memo.S(u"NOVISIBLE"_s, u"0"_s);
        }
        TRuleRecord rule;
        rule.Memo = memo.CommaText();
        TRuleStore store;
        store.Load();
        store.Write(u"R1"_s, u"r"_s, rule);
    }
    // The rule is opened as "r1" but was stored as "R1", and it still loads both rows, so the id
    // lookup ignores case.
    auto editor = OpenEditor(u"r1"_s, u"r"_s);
    TContentGrid *grid = editor->sgMemo;
    ASSERT_EQ(grid->DataRowCount(), 2);
    EXPECT_EQ(grid->Cell(u"NAME"_s, 1), u"甲"_s);
    EXPECT_EQ(grid->Cell(u"ID"_s, 2), u"B"_s);
    EXPECT_EQ(grid->Cell(u"FTREP"_s, 1), u"1"_s) << "an empty check-box cell opens checked";
    EXPECT_EQ(grid->Cell(u"FTREP"_s, 2), u"0"_s);
    // The model also reports the empty cell as Checked in the check-state role, not just as the
    // text "1".
    EXPECT_EQ(grid->model()->data(grid->CellIndex(u"FTREP"_s, 1), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(editor->edtWaitTime->text(), u"2"_s) << "an empty wait shows 2";
    // A new rule gets "1-通过点击按钮" as its default page type. A stored rule with no type shows an
    // empty one instead.
    EXPECT_EQ(editor->cbbPageType->currentText(), QString()) << "a stored rule keeps its (absent) page type";
}

TEST(EditorFrm, UnknownStoredColumnRefusesToOpen)
{
    TTempHome home;
    TRuleRecord rule;
    // COLOR is not one of the grid's columns.
    rule.Memo = u"NO,01,COLOR,red"_s;
    TRuleStore store;
    store.Load();
    store.Write(u"R1"_s, u"r"_s, rule);
    auto editor = CreateForm<TEditorFrm>();
    try {
        // SetParam throws TStoreError naming the unknown column, so the window is never shown.
        // FAIL is reached only if SetParam returns normally.
        editor->SetParam(u"R1"_s, u"r"_s);
        FAIL() << "the rule must not open";
    } catch (const TStoreError &e) {
        EXPECT_EQ(e.Message(), u"不存在的字段名[COLOR]"_s);
    }
}

TEST(EditorFrm, EllipsisButtonsAskTheirDialogs)
{
    TTempHome home;
    auto editor = OpenEditor();
    QList<TCutRequest> requests;
    TEditorDialogs dialogs;
    // Records every cut request and answers "结果". It returns false for code mode, which the editor
    // treats as Cancel.
    dialogs.CutBounds = [&](QWidget *, const TCutRequest &request, TCutAnswer &answer) {
        requests.append(request);
        answer.Result = u"结果"_s;
        return request.Mode != TCutMode::Code; // code mode answers Cancel
    };
    // The picker hook gets the current id and name by reference. The check on "OLD" shows the
    // editor passes in the row's GLVALUE_ID.
    dialogs.PickRule = [&](QWidget *, QString &id, QString &name) {
        EXPECT_EQ(id, u"OLD"_s);
        id = u"R7"_s;
        name = u"详情规则"_s;
        return true;
    };
    dialogs.FuncCatalogue = [&](QWidget *, QString &expression) {
        // The catalogue hook edits the expression in place. Appending "+1" makes its effect
        // visible in the cell.
        expression = expression + u"+1"_s;
        return true;
    };
    editor->SetDialogs(dialogs);
    Type(editor->edtURLS, u"http://start/"_s);

    struct TEditCase
    {
        TButtonEdit *Edit;
        bool SearchPosting;
    };
    // Only the element, first-record and paging identifiers ask for the search to be posted first.
    // The search and login identifiers do not.
    const QList<TEditCase> edits = {
        {editor->edtKeyBS, false}, {editor->edtKeyButton, false}, {editor->edtLoginUserNameBS, false},
        {editor->edtLoginPwdBS, false}, {editor->edtLoginPostBS, false}, {editor->edtElementBS, true},
        {editor->edtFirstRecBS, true}, {editor->edtPageBS, true}};
    for (const TEditCase &c : edits) {
        requests.clear();
        c.Edit->setText(u"旧"_s);
        QTest::mouseClick(c.Edit->Button(), Qt::LeftButton);
        ASSERT_EQ(requests.size(), 1) << c.Edit->objectName().toStdString();
        EXPECT_EQ(requests.at(0).Mode, TCutMode::Expression);
        EXPECT_EQ(requests.at(0).Text, u"旧"_s);
        EXPECT_EQ(requests.at(0).SearchPosting, c.SearchPosting) << c.Edit->objectName().toStdString();
        EXPECT_EQ(requests.at(0).Url, u"http://start/"_s);
        // Keyword stays empty because chkNeedKey is still off, even though edtKey may hold text.
        EXPECT_EQ(requests.at(0).Keyword, QString()) << "no keyword search, no search settings";
        EXPECT_EQ(c.Edit->text(), u"结果"_s);
    }

    // The test address wins when it is not blank; search settings go along when searching.
    Type(editor->edtURL_TEST, u"http://test/"_s);
    Click(editor->chkNeedKey);
    Type(editor->edtKey, u" abc "_s);
    TContentGrid *grid = editor->sgMemo;
    QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
    grid->SetCell(u"NAME"_s, 1, u"标题"_s);
    grid->SetCell(u"VALUE"_s, 1, u"v"_s);
    struct TValueCase
    {
        QString Style;
        int Requests;
        QString ValueAfter;
    };
    // With no extraction mode the ellipsis asks no dialog and "v" stays. The cut case asks once
    // and writes "结果". The code case asks once and cancels, so the cell keeps the "结果" written in
    // the cut case.
    for (const TValueCase &c : {TValueCase{QString(), 0, u"v"_s}, TValueCase{u"1-前后字符截取"_s, 1, u"结果"_s},
                                TValueCase{u"3-执行代码"_s, 1, u"结果"_s}}) {
        requests.clear();
        grid->SetCell(u"TCSTYLE"_s, 1, c.Style);
        emit grid->EllipsisClick(1, u"VALUE"_s);
        ASSERT_EQ(requests.size(), c.Requests) << c.Style.toStdString();
        EXPECT_EQ(grid->Cell(u"VALUE"_s, 1), c.ValueAfter) << c.Style.toStdString();
        if (c.Requests) {
            // The caption prefix is the row's NAME followed by "--".
            EXPECT_EQ(requests.at(0).CaptionPrefix, u"标题--"_s);
            EXPECT_TRUE(requests.at(0).SearchPosting);
            EXPECT_EQ(requests.at(0).Url, u"http://test/"_s);
            // The keyword " abc " is passed trimmed, now that chkNeedKey is on.
            EXPECT_EQ(requests.at(0).Keyword, u"abc"_s);
        }
    }
    // requests was cleared in each pass, so here it holds only the last request, the code one.
    EXPECT_EQ(requests.at(0).Mode, TCutMode::Code);

    grid->SetCell(u"GLVALUE_ID"_s, 1, u"OLD"_s);
    emit grid->EllipsisClick(1, u"GLVALUE"_s);
    EXPECT_EQ(grid->Cell(u"GLVALUE"_s, 1), u"详情规则"_s);
    EXPECT_EQ(grid->Cell(u"GLVALUE_ID"_s, 1), u"R7"_s);
    grid->SetCell(u"PRORESULT"_s, 1, u"{VALUE}"_s);
    emit grid->EllipsisClick(1, u"PRORESULT"_s);
    EXPECT_EQ(grid->Cell(u"PRORESULT"_s, 1), u"{VALUE}+1"_s);
}

TEST(EditorFrm, EllipsisCellEditorOpensThroughItsButton)
{
    TTempHome home;
    auto editor = OpenEditor();
    TContentGrid *grid = editor->sgMemo;
    ClickBox(*editor, 2);
    QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
    QStringList asked;
    TEditorDialogs dialogs;
    dialogs.CutBounds = [&](QWidget *, const TCutRequest &request, TCutAnswer &answer) {
        asked.append(request.Text);
        answer.Result = u"{#start#}a{#@#}{#end#}b{#@#}"_s;
        return true;
    };
    editor->SetDialogs(dialogs);
    grid->setCurrentIndex(grid->CellIndex(u"VALUE"_s, 1));
    QTest::keyClick(grid, Qt::Key_F2);
    // The cell editor is open with "typed" not yet committed. The ellipsis button inside it hands
    // that text to the dialog, not the cell's stored empty value.
    KeyText(QApplication::focusWidget(), u"typed"_s);
    auto *button = grid->viewport()->findChild<QToolButton *>(u"EllipsisButton"_s);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(asked, QStringList{u"typed"_s}) << "what was typed is handed over";
    // The dialog's answer goes into the still-open editor. CommitPendingEdit then writes it into
    // the cell.
    grid->CommitPendingEdit();
    EXPECT_EQ(grid->Cell(u"VALUE"_s, 1), u"{#start#}a{#@#}{#end#}b{#@#}"_s);

    // NO takes no editor at all.
    grid->setCurrentIndex(grid->CellIndex(u"NO"_s, 1));
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_FALSE(grid->IsEditing());
}

TEST(EditorFrm, OtherSettingsAreSavedAndABadProxyOrUserAgentIsRefused)
{
    TTempHome home;
    TScriptedMessages messages;
    {
        auto editor = OpenEditor();
        ClickBox(*editor, 2);
        EXPECT_TRUE(editor->edtWaitFor->isVisible()) << "beside the waiting time on the content page";
        Type(editor->edtWaitFor, u"<div class=\"list\">"_s);
        EXPECT_TRUE(editor->edtWaitForMax->isVisible()) << "its bound beside it";
        EXPECT_EQ(editor->edtWaitForMax->placeholderText(), u"10"_s);
        // The field filters each key: typing "0x25" leaves "25", because a leading 0 and the x are
        // not taken.
        Type(editor->edtWaitForMax, u"0x25"_s);
        EXPECT_EQ(editor->edtWaitForMax->text(), u"25"_s) << "only a positive whole number can be typed";
        ClickBox(*editor, 4);
        ASSERT_TRUE(editor->chkOnlyNew->isVisible());
        Click(editor->chkOnlyNew);
        EXPECT_EQ(editor->edtProxyPwd->echoMode(), QLineEdit::Password);
        Type(editor->edtProxyUser, u"agent"_s);
        Type(editor->edtProxyPwd, u"pr0xy"_s);
        Type(editor->edtUserAgent, u"Garner/1.0"_s);

        // An address the run could not use is refused, and nothing is saved.
        Type(editor->edtProxy, u"127.0.0.1:3128"_s);
        QTest::mouseClick(editor->btnSave, Qt::LeftButton);
        ASSERT_EQ(messages.Texts().size(), 1);
        EXPECT_TRUE(messages.Texts().first().startsWith(u"代理服务器地址无效"_s)) << messages.Texts().first().toStdString();
        EXPECT_FALSE(QFile::exists(home.File(u"EditorData.ini"_s)));

        editor->edtProxy->clear();
        Type(editor->edtProxy, u"http://127.0.0.1:3128"_s);
        messages.Answer(TMsgAnswer::Yes); // a rule without content fields is saved all the same
        QTest::mouseClick(editor->btnSave, Qt::LeftButton);
        EXPECT_EQ(messages.Texts().last(), u"恭喜，数据已保存！"_s);
    }
    TRuleStore store;
    store.Load();
    const std::optional<TRuleRecord> rule = store.Read(u"26121308301200012001"_s);
    ASSERT_TRUE(rule.has_value());
    EXPECT_TRUE(rule->PageOnlyNew);
    EXPECT_EQ(rule->MemoWaitFor, u"<div class=\"list\">"_s);
    EXPECT_EQ(rule->MemoWaitForMax, u"25"_s);
    EXPECT_EQ(rule->UrlProxy, u"http://127.0.0.1:3128"_s);
    EXPECT_EQ(rule->UrlProxyPwd, u"pr0xy"_s);
    // The proxy password is masked in the raw URL column, as the login password is in KEY.
    EXPECT_FALSE(store.Table().V(u"URL"_s).contains(u"pr0xy"_s));

    // Reopened and saved again without a change, they survive.
    {
        auto reopened = OpenEditor(u"26121308301200012001"_s, u"规则A"_s);
        EXPECT_TRUE(reopened->chkOnlyNew->isChecked());
        EXPECT_EQ(reopened->edtProxyUser->text(), u"agent"_s);
        // Yes again answers the content-fields question. The save must rewrite every setting
        // unchanged from what the window loaded.
        messages.Answer(TMsgAnswer::Yes);
        QTest::mouseClick(reopened->btnSave, Qt::LeftButton);
    }
    store.Load();
    const TRuleRecord again = *store.Read(u"26121308301200012001"_s);
    EXPECT_TRUE(again.PageOnlyNew);
    EXPECT_EQ(again.MemoWaitFor, rule->MemoWaitFor);
    EXPECT_EQ(again.UrlProxy, rule->UrlProxy);
    EXPECT_EQ(again.UrlProxyUser, u"agent"_s);
    EXPECT_EQ(again.UrlProxyPwd, u"pr0xy"_s);
    EXPECT_EQ(again.UrlUserAgent, u"Garner/1.0"_s);
}

TEST(EditorFrm, RunLimitsAreStoredAfterThePagingSubKeysAndABadOneIsNotSaved)
{
    TTempHome home;
    TScriptedMessages messages;
    const QString id = u"26121308301200012077"_s;
    {
        auto editor = OpenEditor(id);
        ClickBox(*editor, 3);
        ASSERT_TRUE(editor->edtMaxPages->isVisible()) << "the limits stand on the paging page, also without paging";
        // 0 is refused. The message says a limit is a positive whole number and that empty means
        // no limit.
        Type(editor->edtMaxPages, u"0"_s);
        Type(editor->edtMaxRecords, u"500"_s);
        QTest::mouseClick(editor->btnSave, Qt::LeftButton);
        EXPECT_EQ(messages.Texts(), QStringList{u"最大页数必须是正整数（留空表示不限），不能是“0”"_s});
        // The store file does not exist at all, so the refused save wrote nothing.
        EXPECT_FALSE(TRuleStore().FileExists()) << "nothing was saved";

        messages.Clear();
        // Blanks around the number are trimmed, and 12 is stored.
        Type(editor->edtMaxPages, u" 12 "_s);
        messages.Answer(TMsgAnswer::Yes); // save a rule without a start address or fields all the same
        QTest::mouseClick(editor->btnSave, Qt::LeftButton);
        EXPECT_EQ(messages.Texts(), (QStringList{u"这条规则运行时会出问题：没有起始网址，没有采集内容字段。仍要保存吗？"_s,
                                                 u"恭喜，数据已保存！"_s}));
    }
    TRuleStore store;
    store.Load();
    ASSERT_GE(store.Find(id), 0);
    store.Table().Go(store.Find(id));
    // The limits are added to the PAGE column as the sub-keys PAGE_MAXPAGES and PAGE_MAXRECORDS,
    // after PAGE_NEEDGOPAGE and PAGE_TYPE.
    EXPECT_EQ(store.Table().V(u"PAGE"_s), u"PAGE_NEEDGOPAGE=0,PAGE_TYPE=1-通过点击按钮,PAGE_MAXPAGES=12,PAGE_MAXRECORDS=500"_s);
    auto reopened = OpenEditor(id);
    EXPECT_EQ(reopened->edtMaxPages->text(), u"12"_s);
    EXPECT_EQ(reopened->edtMaxRecords->text(), u"500"_s);

    // Emptied, the limits leave the record as it was before they existed.
    Type(reopened->edtMaxPages, QString());
    Type(reopened->edtMaxRecords, QString());
    messages.Answer(TMsgAnswer::Yes);
    QTest::mouseClick(reopened->btnSave, Qt::LeftButton);
    store.Load();
    store.Table().Go(store.Find(id));
    // Emptied limits remove their sub-keys rather than storing empty values.
    EXPECT_EQ(store.Table().V(u"PAGE"_s), u"PAGE_NEEDGOPAGE=0,PAGE_TYPE=1-通过点击按钮"_s);
}

TEST(EditorFrm, TestRuleSavesFirstThenTriesTheStoredRule)
{
    TTempHome home;
    TScriptedMessages messages;
    QStringList asked;
    TEditorDialogs dialogs;
    dialogs.TestRule = [&](QWidget *, const QString &ruleId, const QString &ruleName) {
        // The hook reads the store itself. What it records therefore shows whether the rule was
        // already saved when the test was started. A store file that does not exist yet gives
        // "<not saved>".
        const std::optional<TRuleRecord> stored = TRuleStore().FileExists() ? [&] {
            TRuleStore store;
            store.Load();
            return store.Read(ruleId);
        }() : std::nullopt;
        asked.append(ruleId + u'|' + ruleName + u'|' + (stored ? stored->UrlUrl : u"<not saved>"_s));
    };
    auto editor = CreateForm<TEditorFrm>();
    editor->SetDialogs(dialogs);
    editor->SetParam(u"26121308301200012078"_s, u"规则B"_s);
    editor->show();
    Type(editor->edtURLS, u"http://example.com/b"_s);
    messages.Answer(TMsgAnswer::Yes); // a rule without content fields is saved all the same
    // btnTest saves first, answering the content-fields question with the queued Yes, and only
    // then calls the TestRule hook with the rule's id and name.
    QTest::mouseClick(editor->btnTest, Qt::LeftButton);
    EXPECT_EQ(asked, QStringList{u"26121308301200012078|规则B|http://example.com/b"_s});
    EXPECT_TRUE(messages.Texts().contains(u"恭喜，数据已保存！"_s)) << messages.Texts().join(u'|').toStdString();

    // "x" is not a valid record limit. The save is refused, and the TestRule hook is not called a
    // second time.
    Type(editor->edtMaxRecords, u"x"_s);
    QTest::mouseClick(editor->btnTest, Qt::LeftButton);
    EXPECT_EQ(asked.size(), 1) << "a refused limit stops the test as it stops the save";
}

// An element rule in the window: the record selector and span on the content page, an element
// field in the grid, and a selector the browser rejects named instead of saved.
TEST(EditorFrm, AnElementRuleIsEditedAndARejectedSelectorIsNotSaved)
{
    TTempHome home;
    TScriptedMessages messages;
    {
        auto editor = OpenEditor();
        ClickBox(*editor, 2);
        ASSERT_TRUE(editor->edtRecordSel->isVisible()) << "below the first-record marker";
        // The unclosed bracket makes a selector the browser rejects.
        Type(editor->edtRecordSel, u"ul.news > li["_s);
        Click(editor->chkRecordSpan);
        QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
        TypeInCell(editor->sgMemo, 1, u"NAME"_s, u"链接"_s);
        TypeInCell(editor->sgMemo, 1, u"TCSTYLE"_s, u"4-元素选择"_s);
        TypeInCell(editor->sgMemo, 1, u"VALUE"_s, u"EL_SELECTOR=h2 a,EL_TAKE=attr,EL_ATTR=href"_s);
        // The save checks the record selector and refuses it with one message that quotes it,
        // writing no store file.
        QTest::mouseClick(editor->btnSave, Qt::LeftButton);
        ASSERT_EQ(messages.Texts().size(), 1);
        EXPECT_TRUE(messages.Texts().first().startsWith(u"记录选择器[ul.news > li[]有误："_s))
            << messages.Texts().first().toStdString();
        EXPECT_FALSE(QFile::exists(home.File(u"EditorData.ini"_s)));

        // A valid selector passes. Only the missing start address is asked about, and the queued
        // Yes answers it.
        Type(editor->edtRecordSel, u"ul.news > li"_s);
        messages.Answer(TMsgAnswer::Yes); // no start address: saved all the same
        QTest::mouseClick(editor->btnSave, Qt::LeftButton);
        EXPECT_EQ(messages.Texts().last(), u"恭喜，数据已保存！"_s);
    }
    TRuleStore store;
    store.Load();
    const TRuleRecord rule = *store.Read(u"26121308301200012001"_s);
    EXPECT_EQ(rule.MemoRecordSel, u"ul.news > li"_s);
    EXPECT_TRUE(rule.MemoRecordSpan);
    // The element field is kept as the mode's text inside the memo, next to its EL_ value.
    EXPECT_TRUE(rule.Memo.contains(u"4-元素选择"_s)) << rule.Memo.toStdString();

    auto reopened = OpenEditor();
    EXPECT_EQ(reopened->edtRecordSel->text(), u"ul.news > li"_s);
    EXPECT_TRUE(reopened->chkRecordSpan->isChecked());
    EXPECT_EQ(reopened->sgMemo->Cell(u"VALUE"_s, 1), u"EL_SELECTOR=h2 a,EL_TAKE=attr,EL_ATTR=href"_s);
}

namespace {

// Two records under ul.news, each with an h2 link, and a side link outside any record that the
// field must not take.
constexpr char NewsPage[] = R"(<html><body>
<ul class="news"><li><h2><a href="/a1">一</a></h2></li><li><h2><a href="/a2">二</a></h2></li></ul>
<p><a href="/side">旁边</a></p></body></html>)";

QStringList PreviewItems(const TElementFieldDialog &dialog)
{
    QStringList items;
    for (int i = 0; i < dialog.lstPreview->count(); ++i)
        items.append(dialog.lstPreview->item(i)->text());
    return items;
}

// Clicks the "…" of the row's VALUE cell; inDialog runs in the modal dialog it opens.
void InElementDialog(TContentGrid *grid, const std::function<void(TElementFieldDialog &)> &inDialog)
{
    bool ran = false;
    // The dialog is driven from a zero-delay timer, because the button opens it modally and the
    // click returns only once it closes. qWaitFor then waits until a modal widget is active.
    QTimer::singleShot(0, grid, [&] {
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000));
        auto *dialog = qobject_cast<TElementFieldDialog *>(QApplication::activeModalWidget());
        ran = true;
        if (!dialog) {
            ADD_FAILURE() << "no element field dialog";
            return;
        }
        inDialog(*dialog);
    });
    grid->setCurrentIndex(grid->CellIndex(u"VALUE"_s, 1));
    QTest::keyClick(grid, Qt::Key_F2);
    auto *button = grid->viewport()->findChild<QToolButton *>(u"EllipsisButton"_s);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    // ran shows the timer fired while the dialog was up. Without it, a dialog that never opened
    // would pass silently.
    EXPECT_TRUE(ran);
    // OK writes into the still-open cell editor, and the commit moves the value into the grid.
    grid->CommitPendingEdit();
}

} // namespace

// The element field dialog over the rule's test page: the values a run takes, the elements
// outlined in the page, OK writes the field, a rejected selector is refused, Cancel keeps.
TEST(EditorFrm, TheElementFieldDialogPreviewsTheFieldAndWritesItOnOk)
{
    TTempHome home;
    TScriptedMessages messages;
    THttpTestServer server;
    server.Serve(u"/news.html"_s, NewsPage);
    auto editor = OpenEditor();
    Type(editor->edtURLS, server.Url(u"/news.html"_s).toString());
    ClickBox(*editor, 2);
    Type(editor->edtRecordSel, u"ul.news > li"_s);
    QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
    TContentGrid *grid = editor->sgMemo;
    TypeInCell(grid, 1, u"NAME"_s, u"链接"_s);
    TypeInCell(grid, 1, u"TCSTYLE"_s, u"4-元素选择"_s);
    TypeInCell(grid, 1, u"VALUE"_s, u"EL_SELECTOR=h2 a,EL_TAKE=attr,EL_ATTR=href"_s);
    // The absolute form of /a1 on the test server, expected once chkAbsolute is on.
    const QString base = server.Url(u"/a1"_s).toString();

    InElementDialog(grid, [&](TElementFieldDialog &dialog) {
        // The dialog is prefilled from the EL_ key=value pairs in the cell.
        EXPECT_EQ(dialog.edtSelector->text(), u"h2 a"_s);
        EXPECT_EQ(dialog.edtAttr->text(), u"href"_s);
        // The preview fills only after the page has loaded from the server and the selector has
        // run, so the test waits for it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.lstPreview->count() == 2; }, 30000));
        EXPECT_EQ(PreviewItems(dialog), (QStringList{u"/a1"_s, u"/a2"_s})) << "only the records' links";
        bool outlined = false;
        QString outlines;
        // The script yields one digit per link, in document order: 1 if the link has an inline
        // outline style, 0 if not. The expected "1,1,0" is the two record links followed by the
        // side link.
        dialog.Browser->page()->runJavaScript(
            uR"(Array.from(document.querySelectorAll('a')).map(a => a.style.outline ? 1 : 0).join())"_s,
            [&](const QVariant &value) { outlines = value.toString(); outlined = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return outlined; }, 10000));
        EXPECT_EQ(outlines, u"1,1,0"_s) << "the taken links are outlined, the side link is not";

        // Turning on absolute addresses reruns the preview, and the first item becomes the
        // server's full address for /a1.
        Click(dialog.chkAbsolute);
        EXPECT_TRUE(QTest::qWaitFor([&] { return PreviewItems(dialog).value(0) == base; }, 10000))
            << PreviewItems(dialog).join(u' ').toStdString();

        Type(dialog.edtSelector, u"h2 a["_s);
        // Return on a rejected selector shows a message naming the field and the selector, and
        // keeps the dialog open.
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible()) << "a rejected selector is not taken";
        EXPECT_TRUE(messages.Texts().value(0).startsWith(u"字段[链接]的选择器[h2 a[]有误："_s))
            << messages.Texts().join(u'|').toStdString();

        Type(dialog.edtSelector, u"h2 a"_s);
        // With a valid selector, Return takes the field and closes the dialog.
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
    });
    const TElementField taken{u"h2 a"_s, TElementTake::Attribute, u"href"_s, true};
    // ReadElementField parses what OK wrote into the cell, so the comparison covers selector, take
    // mode, attribute and flag together.
    EXPECT_EQ(ReadElementField(grid->Cell(u"VALUE"_s, 1)), taken) << grid->Cell(u"VALUE"_s, 1).toStdString();

    InElementDialog(grid, [&](TElementFieldDialog &dialog) {
        EXPECT_TRUE(dialog.chkAbsolute->isChecked());
        // The take mode and the selector are both changed before Escape, so a cancel that kept any
        // of them would show in the cell.
        dialog.cbTake->setCurrentIndex(0);
        Type(dialog.edtSelector, u"h2"_s);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(ReadElementField(grid->Cell(u"VALUE"_s, 1)), taken) << "Cancel changes nothing";
    // Over both dialogs, only the one refusal message was shown.
    EXPECT_EQ(messages.Texts().size(), 1);
}

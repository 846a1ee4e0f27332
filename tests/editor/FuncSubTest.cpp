/*
 * Drives the result-value function dialog through its widgets as a user would: the catalogue
 * grid's layout, double-clicking a row to insert its hidden example into the value memo, the clear
 * and code-frame buttons, and the static Calll entry point on OK and on Cancel. Each test first
 * sets up a TTempHome and builds the form with CreateForm. The modal tests register their actions
 * with WhenModal before calling Calll, because Calll blocks until the dialog closes.
 */
#include "EditorDialogText.h"
#include "EditorDialogsTest.h"
#include "Editor_FuncSubUnit.h"
#include "PlainMemo.h"
#include "QtPrinters.h"
#include "TempHome.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Double-clicks the catalogue row the way a user does: on the function's cell.
void DoubleClickRow(TEditor_FuncSubFrm *form, int row)
{
    // Clicks go to the viewport, not the table, because in Qt a scroll area's viewport is the
    // widget that receives mouse events.
    QTableWidget *grid = form->sgFunc;
    const QRect cell = grid->visualRect(grid->model()->index(row, TEditor_FuncSubFrm::ColFunction));
    // visualRect gives an invalid rectangle for a row that is out of view or not yet laid out. A
    // fatal assertion here only leaves this helper; the calling test carries on and fails on its
    // own checks.
    ASSERT_TRUE(cell.isValid()) << "row " << row << " is not visible";
    // A single click comes first so the row is already current when the double-click arrives, as
    // with a real press sequence.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

void SetCaret(QPlainTextEdit *memo, int position)
{
    // textCursor returns a copy, so the moved cursor must be set back for the caret to move.
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(position);
    memo->setTextCursor(cursor);
}

} // namespace

TEST(FuncSub, CatalogueHasTenRowsWithHiddenExamples)
{
    TTempHome home;
    auto form = CreateForm<TEditor_FuncSubFrm>();
    EXPECT_EQ(form->windowTitle(), u"结果值处理函数"_s);
    QTableWidget *grid = form->sgFunc;
    // ASSERT rather than EXPECT, since the fixed-index item() calls below would dereference null
    // on a shorter table.
    ASSERT_EQ(grid->rowCount(), 10);
    EXPECT_TRUE(grid->isColumnHidden(TEditor_FuncSubFrm::ColExample));
    EXPECT_FALSE(grid->isColumnHidden(TEditor_FuncSubFrm::ColDescription));
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 40);
    EXPECT_EQ(grid->horizontalHeaderItem(TEditor_FuncSubFrm::ColNo)->text(), u"序号"_s);
    EXPECT_EQ(grid->horizontalHeaderItem(TEditor_FuncSubFrm::ColFunction)->text(), u"函数名"_s);
    EXPECT_EQ(grid->horizontalHeaderItem(TEditor_FuncSubFrm::ColDescription)->text(), u"说明"_s);
    // The numbers are zero-padded to two digits: row 0 shows "01" and row 9 shows "10".
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(grid->item(row, TEditor_FuncSubFrm::ColNo)->text(), u"%1"_s.arg(row + 1, 2, 10, QChar(u'0')));
    EXPECT_EQ(grid->item(7, TEditor_FuncSubFrm::ColFunction)->text(), u"CoyOneCol(列名)"_s);
    // The example column is hidden but still holds the text that a double-click inserts.
    EXPECT_EQ(grid->item(7, TEditor_FuncSubFrm::ColExample)->text(), u"CoyOneCol('电话')"_s);
    EXPECT_EQ(grid->item(9, TEditor_FuncSubFrm::ColExample)->text(), u"IsTelPhone('07562299999')"_s);
    EXPECT_TRUE(form->lblNote->text().contains(u"以\"{VALUE}\"表示"_s));
}

TEST(FuncSub, DoubleClickInsertsTheExampleAtTheCaret)
{
    TTempHome home;
    auto form = CreateForm<TEditor_FuncSubFrm>();
    // The form is sized, shown and exposed first, because visualRect and the mouse clicks need a
    // laid-out, visible grid.
    form->resize(900, 700);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    form->mmValue->setPlainText(u"abcdeXYZ"_s);
    // Caret 5 sits between "abcde" and "XYZ".
    SetCaret(form->mmValue, 5);
    DoubleClickRow(form.get(), 3);
    EXPECT_EQ(form->mmValue->toPlainText(), u"abcdeGetDeliPri({VALUE}, '@')XYZ"_s);
    // The inserted example is 24 characters long, so the caret ends at 5 + 24 = 29, just after it.
    EXPECT_EQ(form->mmValue->textCursor().position(), 5 + int(u"GetDeliPri({VALUE}, '@')"_s.size()));
    // Focus returns to the memo, so typing continues there.
    EXPECT_TRUE(form->mmValue->hasFocus());

    // A second insertion lands where the first left the caret.
    DoubleClickRow(form.get(), 1);
    // Row 1's example goes in at position 29, which is where the first insertion left the caret.
    EXPECT_EQ(form->mmValue->toPlainText(), u"abcdeGetDeliPri({VALUE}, '@')Trim({VALUE})XYZ"_s);

    // At the very start, and with a selection the selected text stays.
    form->mmValue->setPlainText(u"tail"_s);
    // Anchor 0 and position 2 select "ta". The expected text shows the example going in at the
    // start of the selection, with the selected letters kept rather than replaced.
    QTextCursor cursor = form->mmValue->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    form->mmValue->setTextCursor(cursor);
    DoubleClickRow(form.get(), 0);
    EXPECT_EQ(form->mmValue->toPlainText(), u"Copy({VALUE}, 2, 6)tail"_s);
}

TEST(FuncSub, ClearAndCodeFrameButtons)
{
    TTempHome home;
    auto form = CreateForm<TEditor_FuncSubFrm>();
    form->show();
    form->mmValue->setPlainText(u"Trim({VALUE})"_s);
    // The code-frame button replaces whatever the memo held with CodeFrameText.
    QTest::mouseClick(form->btnCode, Qt::LeftButton);
    EXPECT_EQ(MemoText(form->mmValue), CodeFrameText());
    QTest::mouseClick(form->btnClear, Qt::LeftButton);
    EXPECT_TRUE(form->mmValue->toPlainText().isEmpty());
}

TEST(FuncSub, CalllReturnsTheTrimmedExpressionOnOk)
{
    TTempHome home;
    bool maximised = false;
    QString shownText;
    // The callback is registered before Calll opens the dialog. It records the window state and
    // the text shown, then sets a new value and presses OK.
    WhenModal<TEditor_FuncSubFrm>([&](TEditor_FuncSubFrm *form) {
        maximised = form->windowState().testFlag(Qt::WindowMaximized);
        shownText = form->mmValue->toPlainText();
        // Leading spaces and trailing CRLF blank lines; the expected value below shows that both
        // are stripped.
        form->mmValue->setPlainText(u"  Copy({VALUE}, 2, 6)\r\n\r\n"_s);
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
    });
    QString value = u"Trim({VALUE})"_s;
    // Calll takes value by reference: it shows the value in the memo (see shownText) and writes
    // the edited text back when OK is pressed.
    EXPECT_TRUE(TEditor_FuncSubFrm::Calll(value));
    EXPECT_TRUE(maximised);
    EXPECT_EQ(shownText, u"Trim({VALUE})"_s);
    EXPECT_EQ(value, u"Copy({VALUE}, 2, 6)"_s);
}

TEST(FuncSub, CalllLeavesTheValueOnCancel)
{
    TTempHome home;
    WhenModal<TEditor_FuncSubFrm>([](TEditor_FuncSubFrm *form) {
        form->mmValue->setPlainText(u"changed"_s);
        // On a QDialog, Escape rejects the dialog.
        QTest::keyClick(form, Qt::Key_Escape);
    });
    QString value = u"Trim({VALUE})"_s;
    EXPECT_FALSE(TEditor_FuncSubFrm::Calll(value));
    // The value is unchanged even though the memo was edited before cancelling.
    EXPECT_EQ(value, u"Trim({VALUE})"_s);
}

/*
 * Checks that a run window's results outlive the window. Rows and the page reached come back on
 * reopening, a clear reaches the saved file, a damaged file is renamed aside, and a second window
 * on the same rule cannot save. Each test writes its own rule id, then opens and closes windows
 * one after another. Each reopening reads what the closed window left on disk.
 */
#include "DataTable.h"
#include "PageIndexFile.h"
#include "ProgramFolder.h"
#include "QtPrinters.h"
#include "RecordWriter.h"
#include "ResultStore.h"
#include "RunSite.h"
#include "ScriptedMessages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QAction>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Adds one row the way a run does: a numbered row, the title in F1, then Post.
void AddRow(TRunnerFrm &form, const QString &title)
{
    AppendNumberedRow(*form.cdsMemo);
    form.cdsMemo->FieldByName(u"F1"_s).SetAsString(title);
    form.cdsMemo->Post();
}

void CloseWindow(std::unique_ptr<TRunnerFrm> &form)
{
    form->close();
    form.reset();
}

} // namespace

TEST(RunWindowResults, RecordsAndThePageReachedSurviveClosingAndReopening)
{
    WriteTestRule(u"RES1"_s, u"保存"_s, TTestRule{});
    auto form = OpenRunWindow(u"RES1"_s);
    EXPECT_FALSE(form->btnExp->isEnabled());
    AddRow(*form, u"第一条"_s);
    AddRow(*form, u"第二条"_s);
    EXPECT_TRUE(form->btnExp->isEnabled());
    // The page index is set by hand and saved, then read straight from the result folder before
    // any reopening.
    form->FPage_Index = 4;
    form->SavePagePass();
    const QString folder = ResultFolder(u"RES1"_s);
    ASSERT_TRUE(ReadPageIndex(folder).has_value());
    EXPECT_EQ(ReadPageIndex(folder)->PageIndex, 4);
    CloseWindow(form);

    auto reopened = OpenRunWindow(u"RES1"_s);
    EXPECT_EQ(ColumnValues(*reopened, u"F1"_s), (QStringList{u"第一条"_s, u"第二条"_s}));
    EXPECT_EQ(ColumnValues(*reopened, u"NO"_s), (QStringList{u"000001"_s, u"000002"_s}));
    // The grid learns of the loaded rows all at once.
    EXPECT_EQ(reopened->DBGrid1->model()->rowCount(), 2);
    EXPECT_EQ(reopened->FPage_Index, 4);
    EXPECT_TRUE(reopened->btnExp->isEnabled());
}

TEST(RunWindowResults, ClearAndTheHashItemReachTheFile)
{
    TScriptedMessages messages;
    WriteTestRule(u"RES2"_s, u"清空保存"_s, TTestRule{});
    auto form = OpenRunWindow(u"RES2"_s);
    AddRow(*form, u"#"_s);
    AddRow(*form, u"b"_s);
    // Row 0 is the '#' row; column 1 is the title, and column 0 holds the row number.
    form->DBGrid1->setCurrentIndex(form->DBGrid1->model()->index(0, 1));
    form->r1->trigger();
    CloseWindow(form);
    form = OpenRunWindow(u"RES2"_s);
    // After reopening, the '#' title is empty and the other title is unchanged.
    EXPECT_EQ(ColumnValues(*form, u"F1"_s), (QStringList{QString(), u"b"_s}));

    // The Yes answer is scripted before the click, ready for the confirmation that clear asks.
    messages.Answer(TMsgAnswer::Yes);
    QTest::mouseClick(form->RzToolButton3, Qt::LeftButton);
    // With no rows left, export is disabled again.
    EXPECT_FALSE(form->btnExp->isEnabled());
    CloseWindow(form);
    form = OpenRunWindow(u"RES2"_s);
    EXPECT_EQ(form->cdsMemo->RecordCount(), 0);
}

TEST(RunWindowResults, ADamagedFileIsKeptAsideAndTheWindowOpensEmpty)
{
    WriteTestRule(u"RES3"_s, u"损坏"_s, TTestRule{});
    const QString folder = ResultFolder(u"RES3"_s);
    QDir().mkpath(folder);
    QFile damaged(folder + u"/data.dat"_s);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Any bytes that do not form a result file.
    damaged.write("not a result file at all");
    damaged.close();
    auto form = OpenRunWindow(u"RES3"_s);
    EXPECT_TRUE(form->mmLog->toPlainText().contains(u"已改名保存为 data.dat.damaged-"_s)) << form->mmLog->toPlainText().toStdString();
    EXPECT_EQ(form->cdsMemo->RecordCount(), 0);
    // Exactly one renamed copy sits beside the original name.
    EXPECT_EQ(QDir(folder).entryList({u"data.dat.damaged-*"_s}).size(), 1);
}

TEST(RunWindowResults, ASecondWindowOnTheSameRuleSaysTheResultsAreInUse)
{
    WriteTestRule(u"RES4"_s, u"占用"_s, TTestRule{});
    auto first = OpenRunWindow(u"RES4"_s);
    AddRow(*first, u"first"_s);
    auto second = OpenRunWindow(u"RES4"_s);
    EXPECT_TRUE(second->mmLog->toPlainText().contains(u"正被另一个窗口或程序使用"_s));
    AddRow(*second, u"second"_s);
    // The second window is closed first. The third window sees only the first window's row, so the
    // second window's row was never saved.
    CloseWindow(second);
    CloseWindow(first);
    auto third = OpenRunWindow(u"RES4"_s);
    EXPECT_EQ(ColumnValues(*third, u"F1"_s), QStringList{u"first"_s});
}

TEST(RunWindowResults, ExportOpensTheExportOptions)
{
    WriteTestRule(u"RES5"_s, u"导出"_s, TTestRule{});
    auto form = OpenRunWindow(u"RES5"_s);
    AddRow(*form, u"a"_s);
    QString caption;
    // Queued before the click, so it runs inside the dialog's own event loop, reads the modal
    // window's title and closes it. If no modal window is open, the caption stays empty and the
    // check fails.
    QTimer::singleShot(0, form.get(), [&caption] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            caption = dialog->windowTitle();
            dialog->close();
        }
    });
    QTest::mouseClick(form->btnExp, Qt::LeftButton);
    EXPECT_EQ(caption, u"导出选项"_s);
}

/*
 * Drives the export options dialog over an in-memory TDataTable: its grid holds one row per table
 * column, with tick boxes for exporting the column and for leaving out rows whose cell in it is
 * empty. Start Export asks FChooseFile for a path and a filter before writing anything. The
 * dialog's messages go to TScriptedMessages, so each case reads what the user would have been
 * told. The cases cover the defaults, how the grid's order and ticks shape a CSV, an export with
 * no column ticked, cancelling from the progress dialog, and a write that fails.
 */
#include "DataTable.h"
#include "ExportUnit.h"
#include "QtPrinters.h"
#include "ResultExport.h"
#include "ScriptedMessages.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProgressDialog>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// NO, a title, a hidden field and the address, with the given titles and addresses.
void BuildTable(TDataTable &table, const QStringList &titles, const QStringList &addresses)
{
    table.AddColumn(TDataColumn{u"NO"_s, TColumnType::String, 20, u"序号"_s, 50, true});
    table.AddColumn(TDataColumn{u"F1"_s, TColumnType::String, 10000, u"标题"_s, 150, true});
    table.AddColumn(TDataColumn{u"F3"_s, TColumnType::String, 10000, u"内部"_s, 150, false});
    table.AddColumn(TDataColumn{u"URL"_s, TColumnType::String, 3000, u"来源地址"_s, 100, true});
    table.Open();
    for (qsizetype i = 0; i < titles.size(); ++i) {
        table.Append();
        table.SetText(0, QString::number(i + 1));
        table.SetText(1, titles[i]);
        table.SetText(2, u"secret"_s);
        // addresses.value(i) gives an empty string past the end of the list, so a short or empty
        // list leaves URL blank on the remaining rows.
        table.SetText(3, addresses.value(i));
        table.Post();
    }
}

// A click on the check box of a cell, where a user would click.
void ClickCheck(QTableWidget *grid, int row, int column)
{
    // visualItemRect gives the cell's rectangle in viewport coordinates, which is why the click
    // goes to viewport(); 10 pixels in from the left edge reaches the check indicator, drawn
    // before the text.
    const QRect cell = grid->visualItemRect(grid->item(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty bytes, so the comparison fails instead of the
    // test stopping.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ExportFrm, OneRowPerColumnWithVisibleColumnsTicked)
{
    TDataTable table;
    BuildTable(table, {u"a"_s}, {u"x"_s});
    auto form = CreateForm<TExportFrm>(table);
    EXPECT_EQ(form->windowTitle(), u"导出选项"_s);
    EXPECT_EQ(form->btnStartExport->text(), u"开始导出"_s);
    // Four rows, one per table column in table order, the hidden F3 included.
    ASSERT_EQ(form->Grid->rowCount(), 4);
    QStringList titles;
    QList<bool> ticked;
    for (int row = 0; row < 4; ++row) {
        titles.append(form->Grid->item(row, TExportFrm::ColTitle)->text());
        ticked.append(form->Grid->item(row, TExportFrm::ColExport)->checkState() == Qt::Checked);
        EXPECT_EQ(form->Grid->item(row, TExportFrm::ColSkipEmpty)->checkState(), Qt::Unchecked);
    }
    EXPECT_EQ(titles, (QStringList{u"序号"_s, u"标题"_s, u"内部"_s, u"来源地址"_s}));
    // Only the hidden column starts unticked for export; no column starts with the empty-row rule,
    // and the formula guard starts on.
    EXPECT_EQ(ticked, (QList<bool>{true, true, false, true}));
    EXPECT_TRUE(form->chkGuardFormulas->isChecked());
}

TEST(ExportFrm, DraggedOrderUntickedColumnsAndTheEmptyRowRuleShapeTheFile)
{
    QTemporaryDir dir;
    TScriptedMessages messages;
    TDataTable table;
    // The first title is a formula and the second row has no address, so both the guard and the
    // empty-row rule have something to act on.
    BuildTable(table, {u"=1+1"_s, u"b"_s, u"c"_s}, {u"addr1"_s, QString(), u"addr3"_s});
    auto form = CreateForm<TExportFrm>(table);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The address row dragged by its header to the top, the number unticked, and rows
    // without an address left out.
    form->Grid->verticalHeader()->moveSection(3, 0);
    ClickCheck(form->Grid, 0, TExportFrm::ColExport);
    ClickCheck(form->Grid, 3, TExportFrm::ColSkipEmpty);
    QString askedFilter;
    form->FChooseFile = [&](QString &filter) {
        filter = u"CSV 文件(*.csv)"_s;
        // The path has no extension; the chosen filter adds ".csv", which is the file read back
        // below.
        return dir.filePath(u"结果"_s);   // the extension comes from the filter
    };
    QTest::mouseClick(form->btnStartExport, Qt::LeftButton);
    // A UTF-8 byte order mark, then CR LF line ends; the header follows the shown order (address
    // before title), the row without an address is gone, and "=1+1" gains a leading apostrophe
    // from the formula guard.
    EXPECT_EQ(ReadBytes(dir.filePath(u"结果.csv"_s)),
              "\xEF\xBB\xBF" + u"来源地址,标题\r\naddr1,'=1+1\r\naddr3,c\r\n"_s.toUtf8());
    ASSERT_EQ(messages.Texts().size(), 1);
    // Three rows less the one without an address leaves two.
    EXPECT_TRUE(messages.Texts().first().startsWith(u"已导出 2 条记录到 "_s));
}

TEST(ExportFrm, NothingTickedSaysSoAndAsksForNoFile)
{
    TScriptedMessages messages;
    TDataTable table;
    BuildTable(table, {u"a"_s}, {u"x"_s});
    auto form = CreateForm<TExportFrm>(table);
    for (int row = 0; row < form->Grid->rowCount(); ++row)
        form->Grid->item(row, TExportFrm::ColExport)->setCheckState(Qt::Unchecked);
    bool asked = false;
    form->FChooseFile = [&](QString &) {
        asked = true;
        return QString();
    };
    QTest::mouseClick(form->btnStartExport, Qt::LeftButton);
    // The empty selection is caught before the dialog asks for a file.
    EXPECT_FALSE(asked);
    EXPECT_EQ(messages.Texts(), QStringList{u"请至少选择一列导出！"_s});
}

TEST(ExportFrm, ManyRowsShowAProgressDialogThatCancelsWithoutAFile)
{
    QTemporaryDir dir;
    TScriptedMessages messages;
    TDataTable table;
    QStringList titles;
    for (int i = 0; i < 10500; ++i)
        titles.append(u"row %1"_s.arg(i));
    // With an empty address list, every row's URL stays blank.
    BuildTable(table, titles, {});
    auto form = CreateForm<TExportFrm>(table);
    form->FChooseFile = [&](QString &filter) {
        filter = u"JSON Lines(*.jsonl)"_s;
        return dir.filePath(u"many.jsonl"_s);
    };
    bool sawProgress = false;
    // Runs inside the export, when it lets events through.
    QTimer::singleShot(0, form.get(), [&] {
        if (auto *progress = form->findChild<QProgressDialog *>(u"ExportProgress"_s)) {
            sawProgress = true;
            progress->cancel();
        }
    });
    QTest::mouseClick(form->btnStartExport, Qt::LeftButton);
    EXPECT_TRUE(sawProgress);
    // A cancelled export leaves nothing at the chosen path.
    EXPECT_FALSE(QFile::exists(dir.filePath(u"many.jsonl"_s)));
    EXPECT_EQ(messages.Texts(), QStringList{u"已取消导出，没有写入文件。"_s});
}

TEST(ExportFrm, AFailedExportNamesTheFileTheUserChose)
{
    TScriptedMessages messages;
    QTemporaryDir dir;
    TDataTable table;
    BuildTable(table, {u"a"_s}, {u"x"_s});
    auto form = CreateForm<TExportFrm>(table);
    // The folder in this path does not exist, so writing there fails.
    const QString chosen = dir.filePath(u"no such folder/out.csv"_s);
    form->FChooseFile = [&](QString &filter) {
        // The first export filter that mentions csv; value(0) gives an empty string if there is
        // none.
        filter = ExportFilters().filter(u"csv"_s).value(0);
        return chosen;
    };
    QTest::mouseClick(form->btnStartExport, Qt::LeftButton);
    ASSERT_EQ(messages.Shown().size(), 1);
    const QString text = messages.Shown().at(0).Text;
    EXPECT_EQ(messages.Shown().at(0).Kind, TMsgKind::Error);
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(chosen))) << text.toStdString();
    // The message shows the user's path in native separators, and no name containing ".part-".
    EXPECT_FALSE(text.contains(u".part-"_s)) << text.toStdString();
}

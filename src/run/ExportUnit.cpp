/*
 * Runs the export dialog for a result table. Each table column is a grid row with an "export" box
 * (ticked for visible columns) and a "skip rows with an empty value" box, and dragging row headers
 * reorders the export. On start, Options reads the rows in their shown order; the click then goes
 * to the database or to a chosen file. Both paths run through RunExport, which adds a cancellable
 * progress dialog for large tables, and report errors as TExportError messages.
 */
#include "ExportUnit.h"

#include "DataTable.h"
#include "ExportDatabaseBox.h"
#include "TalPubFuncUnit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Beyond this many rows the export shows its progress and can be cancelled.
constexpr qint64 ProgressRows = 10000;

// Only a checkbox: the cell is enabled and checkable but its text cannot be edited.
QTableWidgetItem *CheckItem(bool checked)
{
    auto *item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Read-only text cell.
QTableWidgetItem *TextItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

} // namespace

TExportFrm::TExportFrm(TDataTable &table, QWidget *parent) : QDialog(parent), TBaseFrm(this), FTable(table)
{
    setObjectName(u"ExportFrm"_s);
    setWindowTitle(u"导出选项"_s);
    resize(620, 420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(u"RzToolbar1"_s);
    btnStartExport = new QToolButton(toolBar);
    btnStartExport->setObjectName(u"btnStartExport"_s);
    btnStartExport->setText(u"开始导出"_s);
    toolBar->addWidget(btnStartExport);
    lblHint = new QLabel(u"     说明：如需要调整导出列顺序，请用鼠标拖动行头到所需的位置即可！"_s, toolBar);
    lblHint->setObjectName(u"lblHint"_s);
    lblHint->setStyleSheet(u"color: grey"_s);
    toolBar->addWidget(lblHint);
    layout->addWidget(toolBar);

    chkGuardFormulas = new QCheckBox(u"CSV、文本文件中可能被当作公式的值前加单引号"_s, this);
    chkGuardFormulas->setObjectName(u"chkGuardFormulas"_s);
    chkGuardFormulas->setChecked(true);
    layout->addWidget(chkGuardFormulas);

    grpDatabase = new TExportDatabaseBox(this);
    layout->addWidget(grpDatabase);

    Grid = new QTableWidget(0, 4, this);
    Grid->setObjectName(u"Grid"_s);
    Grid->setHorizontalHeaderLabels({u"序号"_s, u"名称"_s, u"导出"_s, u"值为空该行不导出"_s});
    Grid->verticalHeader()->setSectionsMovable(true);
    Grid->verticalHeader()->setFixedWidth(20);
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid->setColumnWidth(ColNumber, 42);
    Grid->setColumnWidth(ColTitle, 260);
    Grid->setColumnWidth(ColExport, 87);
    Grid->setColumnWidth(ColSkipEmpty, 120);
    Grid->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(Grid, 1);

    connect(btnStartExport, &QToolButton::clicked, this, &TExportFrm::btnStartExportClick);
    // The file chooser is a replaceable callable; by default it opens the save dialog.
    FChooseFile = [this](QString &filter) { return ChooseFileWithDialog(filter); };
    LoadColumns();
}

TExportFrm::~TExportFrm()
{
    DestroyForm();
}

void TExportFrm::LoadColumns()
{
    // Grid row i stands for table column i; Options relies on this when it maps a shown row back
    // to its column.
    Grid->setRowCount(FTable.ColumnCount());
    for (int c = 0; c < FTable.ColumnCount(); ++c) {
        const TDataColumn &column = FTable.ColumnAt(c);
        // An empty header item, so the narrow row header shows no text yet can still be dragged.
        Grid->setVerticalHeaderItem(c, new QTableWidgetItem(QString()));
        Grid->setItem(c, ColNumber, TextItem(QString::number(c + 1)));
        Grid->setItem(c, ColTitle, TextItem(column.Title.isEmpty() ? column.Name : column.Title));
        Grid->setItem(c, ColExport, CheckItem(column.Visible));
        Grid->setItem(c, ColSkipEmpty, CheckItem(false));
    }
}

TExportOptions TExportFrm::Options() const
{
    TExportOptions options;
    options.GuardFormulas = chkGuardFormulas->isChecked();
    // Rows are walked in shown order and mapped to logical rows. With three columns and row 2
    // dragged to the top, visual 0 is logical 2, so column 2 is exported first.
    for (int visual = 0; visual < Grid->rowCount(); ++visual) {
        const int row = Grid->verticalHeader()->logicalIndex(visual);
        if (Grid->item(row, ColExport)->checkState() != Qt::Checked)
            continue;
        TExportColumn column;
        column.Column = row;
        column.Title = Grid->item(row, ColTitle)->text();
        column.Width = FTable.ColumnAt(row).Width;
        column.SkipEmptyRow = Grid->item(row, ColSkipEmpty)->checkState() == Qt::Checked;
        options.Columns.push_back(column);
    }
    return options;
}

QString TExportFrm::ChooseFileWithDialog(QString &filter)
{
    // Made on first use, so that a window that never exports has no dialog.
    if (!SaveDialog1) {
        SaveDialog1 = new QFileDialog(this);
        SaveDialog1->setObjectName(u"SaveDialog1"_s);
        SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
        SaveDialog1->setNameFilters(ExportFilters());
    }
    // Cancelled or no file: an empty name, on which ExportToFile returns without writing.
    if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty())
        return QString();
    filter = SaveDialog1->selectedNameFilter();
    return SaveDialog1->selectedFiles().first();
}

TExportReport TExportFrm::RunExport(const std::function<TExportReport(const TExportProgress &)> &write)
{
    const qint64 rows = FTable.RecordCount();
    // Up to ProgressRows rows, the writer gets an empty progress callback and no dialog appears.
    if (rows <= ProgressRows)
        return write({});
    QProgressDialog progress(u"正在导出…"_s, u"取消"_s, 0, int(rows), this);
    progress.setObjectName(u"ExportProgress"_s);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // The callback moves the bar and lets events run so that Cancel can be pressed; returning
    // false tells the writer to stop.
    return write([&progress](qint64 done, qint64) {
        progress.setValue(int(done));
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
}

void TExportFrm::btnStartExportClick()
{
    const TExportOptions options = Options();
    // With no column ticked, nothing is written at all.
    if (options.Columns.empty()) {
        TPub::MsgBox(u"请至少选择一列导出！"_s);
        return;
    }
    if (grpDatabase->isChecked())
        ExportToDatabase(options);
    else
        ExportToFile(options);
}

void TExportFrm::ExportToDatabase(const TExportOptions &options)
{
    try {
        // A missing or wrong address or table throws here and is reported by the handler below.
        const TDatabaseTarget target = grpDatabase->Target(FRuleId, FKeyColumns);
        const TExportReport report =
            RunExport([&](const TExportProgress &progress) { return ::ExportToDatabase(FTable, options, target, progress); });
        if (report.Cancelled) {
            TPub::MsgBox(u"已取消导出，没有写入数据库。"_s);
            return;
        }
        // The password is kept only after an export that finished and was not cancelled.
        grpDatabase->KeepPassword(target.Address);
        TPub::MsgBox(u"已导出 %1 条记录到 %2"_s.arg(report.Rows).arg(target.Address.Shown()));
    } catch (const TExportError &error) {
        TPub::MsgErrBox(u"导出失败："_s + error.Message());
    }
}

void TExportFrm::ExportToFile(TExportOptions options)
{
    // The first filter is the default; FChooseFile replaces it with the one chosen.
    QString filter = ExportFilters().first();
    QString fileName = FChooseFile(filter);
    if (fileName.isEmpty())
        return;
    options.Format = FormatOfFilter(filter);
    // The chosen filter decides the format; a name without its extension gets it.
    const QString extension = FormatExtension(options.Format);
    // A name already ending in the format's extension, in any letter case, is left as it is.
    if (!fileName.endsWith(extension, Qt::CaseInsensitive))
        fileName += extension;
    try {
        const TExportReport report =
            RunExport([&](const TExportProgress &progress) { return ExportResults(FTable, options, fileName, progress); });
        if (report.Cancelled) {
            TPub::MsgBox(u"已取消导出，没有写入文件。"_s);
            return;
        }
        for (const QString &note : report.Notes)
            if (FOnNote)
                FOnNote(note);
        TPub::MsgBox(u"已导出 %1 条记录到 %2"_s.arg(report.Rows).arg(QDir::toNativeSeparators(fileName)));
    } catch (const TExportError &error) {
        TPub::MsgErrBox(u"导出失败："_s + error.Message());
    }
}

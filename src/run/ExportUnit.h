#pragma once

#include "BaseUnit.h"
#include "ResultExport.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QFileDialog;
class QLabel;
class QTableWidget;
class QToolButton;
class TDataTable;
class TExportDatabaseBox;

// "导出选项": one row per result column (number, grid title, "导出", "值为空该行不导出"),
// rows reordered by dragging their headers, and "开始导出", which asks for the file and
// writes the chosen columns in the order shown.
class TExportFrm : public QDialog, public TBaseFrm
{
    Q_OBJECT
public:
    explicit TExportFrm(TDataTable &table, QWidget *parent = nullptr);
    ~TExportFrm() override;

    QToolButton *btnStartExport;
    QLabel *lblHint;
    QCheckBox *chkGuardFormulas;
    TExportDatabaseBox *grpDatabase;
    QTableWidget *Grid;
    QFileDialog *SaveDialog1 = nullptr;

    // Fills one row per column of the table; visible columns are ticked for export.
    void LoadColumns();
    // The export as the grid stands: ticked rows in the order shown.
    TExportOptions Options() const;
    void btnStartExportClick();

    // Asks for the file; answers the path (empty when cancelled) and sets the chosen filter.
    // Tests put their own answer here.
    std::function<QString(QString &filter)> FChooseFile;
    // Where notes of a finished export go (the run log).
    std::function<void(const QString &)> FOnNote;
    // The rule whose results these are, and its duplicate key (result column names): a
    // database export upserts on it.
    QString FRuleId;
    QStringList FKeyColumns;

    enum TGridColumn { ColNumber, ColTitle, ColExport, ColSkipEmpty };

private:
    QString ChooseFileWithDialog(QString &filter);
    // Runs write, with a progress dialog that can cancel it when the table is large.
    TExportReport RunExport(const std::function<TExportReport(const TExportProgress &)> &write);
    void ExportToFile(TExportOptions options);
    void ExportToDatabase(const TExportOptions &options);

    TDataTable &FTable;
};

#pragma once

#include "StoreError.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class TDataTable;

enum class TExportFormat { Xlsx, Csv, Txt, JsonLines, Sqlite };

// One exported column: the result column, the header it goes out under, and whether a row
// whose value here is empty is left out.
struct TExportColumn
{
    int Column = -1;
    QString Title;
    int Width = 100;           // grid width in pixels
    bool SkipEmptyRow = false;
};

struct TExportOptions
{
    TExportFormat Format = TExportFormat::Xlsx;
    std::vector<TExportColumn> Columns;   // in the order they go out
    // CSV and TXT: a value a spreadsheet would run as a formula gets a leading apostrophe.
    bool GuardFormulas = true;
};

struct TExportReport
{
    qint64 Rows = 0;
    bool Cancelled = false;
    QStringList Notes;   // lines for the run log (values cut in a workbook)
};

// Called now and then with the rows written and the rows to write; false cancels.
using TExportProgress = std::function<bool(qint64 done, qint64 total)>;

class TExportError : public TStoreError
{
public:
    using TStoreError::TStoreError;
};

// The file dialog's filter for each format, in the dialog's order, and back.
QStringList ExportFilters();
TExportFormat FormatOfFilter(const QString &filter);
// By the file's extension, or by a name ("xlsx", "csv", "txt", "jsonl", "sqlite").
std::optional<TExportFormat> FormatOfFileName(const QString &fileName);
std::optional<TExportFormat> FormatOfName(const QString &name);
// ".xlsx", ".csv" …
QString FormatExtension(TExportFormat format);
// Every visible column in table order, titled as the grid shows it.
std::vector<TExportColumn> VisibleExportColumns(const TDataTable &table);

// Writes the table's rows (in the order shown) to fileName through a temporary file beside it,
// renamed over it only when complete; a failure or a cancel leaves no file behind. Throws
// TExportError.
TExportReport ExportResults(const TDataTable &table, const TExportOptions &options, const QString &fileName,
                            const TExportProgress &progress = {});

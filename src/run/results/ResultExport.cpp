/*
 * Writes a result table to a file in one of five formats. ExportResults checks the chosen columns
 * and opens a sink for the format on a part file beside the target. WriteExportRows then feeds the
 * sink the headers and each row that is not skipped. The part file is renamed over the target only
 * after the sink finishes without an error or a cancel, and sink errors have the part file's path
 * replaced by the chosen name. The Formats table is the single list that the filter, name and
 * extension lookups walk.
 */
#include "ResultExport.h"

#include "DataTable.h"
#include "ExportSink.h"
#include "Sqlite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <filesystem>

using namespace Qt::StringLiterals;

namespace {

struct TFormatInfo
{
    TExportFormat Format;
    const char16_t *Name;
    const char16_t *Filter;
};

// The row order is the order ExportFilters returns.
const TFormatInfo Formats[] = {
    {TExportFormat::Xlsx, u"xlsx", u"Excel 工作簿(*.xlsx)"},
    {TExportFormat::Csv, u"csv", u"CSV 文件(*.csv)"},
    {TExportFormat::Txt, u"txt", u"文本文件(*.txt)"},
    {TExportFormat::JsonLines, u"jsonl", u"JSON Lines(*.jsonl)"},
    {TExportFormat::Sqlite, u"sqlite", u"SQLite 数据库(*.sqlite)"},
};

constexpr qint64 ProgressStep = 1000;

// Xlsx breaks out of the switch, so any value left unmatched also gets the workbook sink.
// guardFormulas reaches only the CSV and TXT sinks.
std::unique_ptr<TExportSink> NewSink(TExportFormat format, const QString &path, bool guardFormulas)
{
    switch (format) {
    case TExportFormat::Csv: return NewCsvSink(path, u',', guardFormulas);
    case TExportFormat::Txt: return NewCsvSink(path, u'\t', guardFormulas);
    case TExportFormat::JsonLines: return NewJsonLinesSink(path);
    case TExportFormat::Sqlite: return NewSqliteSink(path);
    case TExportFormat::Xlsx: break;
    }
    return NewXlsxSink(path);
}

// The export's file until it is renamed into place; removed when the export does not finish.
class TPartFile
{
public:
    explicit TPartFile(const QString &target)
    {
        // The process id plus a per-process counter keep the part names apart between processes
        // and between exports in one process, for example out.csv.part-4242-1 and then
        // out.csv.part-4242-2.
        static std::atomic<int> counter{0};
        FPath = target + u".part-%1-%2"_s.arg(QCoreApplication::applicationPid()).arg(++counter);
    }
    // The file is removed on every path that does not reach Commit: a cancel, or an exception
    // unwinding through ExportResults.
    ~TPartFile()
    {
        if (!FCommitted)
            QFile::remove(FPath);
    }
    const QString &Path() const { return FPath; }
    void Commit(const QString &target)
    {
        std::error_code error;
        // std::filesystem::rename replaces an existing target. The error_code overload lets a
        // failure become a TExportError that names the target.
        std::filesystem::rename(std::filesystem::path(FPath.toStdU16String()),
                                std::filesystem::path(target.toStdU16String()), error);
        if (error)
            throw TExportError(u"%1: %2"_s.arg(target, QString::fromStdString(error.message())));
        FCommitted = true;
    }

private:
    QString FPath;
    bool FCommitted = false;
};

// The file being written is an internal name; a failure names the file the user chose.
QString NamedAsChosen(QString message, const QString &partPath, const QString &fileName)
{
    // The path is replaced in both its native form and its '/' form, because a message may carry
    // either.
    message.replace(QDir::toNativeSeparators(partPath), QDir::toNativeSeparators(fileName));
    return message.replace(partPath, fileName);
}

} // namespace

QStringList ExportFilters()
{
    QStringList filters;
    for (const TFormatInfo &info : Formats)
        filters.append(QString::fromUtf16(info.Filter));
    return filters;
}

TExportFormat FormatOfFilter(const QString &filter)
{
    for (const TFormatInfo &info : Formats)
        if (filter == QString::fromUtf16(info.Filter))
            return info.Format;
    // A filter that matches none of the rows falls back to Xlsx.
    return TExportFormat::Xlsx;
}

std::optional<TExportFormat> FormatOfName(const QString &name)
{
    for (const TFormatInfo &info : Formats)
        if (name.compare(QString::fromUtf16(info.Name), Qt::CaseInsensitive) == 0)
            return info.Format;
    return std::nullopt;
}

QString FormatExtension(TExportFormat format)
{
    for (const TFormatInfo &info : Formats)
        if (info.Format == format)
            return u'.' + QString::fromUtf16(info.Name);
    return QString();
}

std::optional<TExportFormat> FormatOfFileName(const QString &fileName)
{
    // suffix() is the text after the last dot: "a.b.jsonl" gives "jsonl". A name without a dot
    // gives an empty suffix and so nothing.
    return FormatOfName(QFileInfo(fileName).suffix());
}

void CheckExportColumns(const TDataTable &table, const TExportOptions &options)
{
    if (options.Columns.empty())
        throw TExportError(u"没有选择要导出的列"_s);
    for (const TExportColumn &column : options.Columns)
        if (column.Column < 0 || column.Column >= table.ColumnCount())
            throw TExportError(u"没有第 %1 列"_s.arg(column.Column + 1));
}

QStringList ExportHeaders(const TDataTable &table, const std::vector<TExportColumn> &columns)
{
    // Keys of a JSON object and columns of a table must differ: a repeated title gets a number.
    QStringList headers;
    for (const TExportColumn &column : columns) {
        QString header = column.Title.isEmpty() ? table.ColumnAt(column.Column).Name : column.Title;
        const QString base = header;
        // Titles Name, name, Name become Name, name_2, Name_3. The third tries Name_2 first, which
        // matches name_2 when case is ignored.
        for (int n = 2; headers.contains(header, Qt::CaseInsensitive); ++n)
            header = base + u'_' + QString::number(n);
        headers.append(header);
    }
    return headers;
}

TExportReport WriteExportRows(const TDataTable &table, const TExportOptions &options, TExportSink &sink,
                              const TExportProgress &progress)
{
    TExportReport report;
    std::vector<int> widths;
    for (const TExportColumn &column : options.Columns)
        widths.push_back(column.Width);
    sink.Begin(ExportHeaders(table, options.Columns), widths);
    // An inactive table still gets its headers, but no rows.
    const qint64 total = table.Active() ? table.RecordCount() : 0;
    std::vector<QString> values(options.Columns.size());
    for (qint64 row = 0; row < total; ++row) {
        // Progress is asked at row 0 and then every 1000 rows. A false returns at once without
        // Finish, and ExportResults then discards the part file.
        if (progress && row % ProgressStep == 0 && !progress(row, total)) {
            report.Cancelled = true;
            return report;
        }
        bool skip = false;
        // The first empty value in a skip column stops reading the row. The later values in the
        // vector still hold the previous row's text, but the row is dropped anyway.
        for (size_t i = 0; i < options.Columns.size() && !skip; ++i) {
            values[i] = table.CellText(int(row), options.Columns[i].Column);
            skip = options.Columns[i].SkipEmptyRow && values[i].trimmed().isEmpty();
        }
        if (skip)
            continue;
        // Rows are numbered from 1 and count only the rows written: with row 3 of 5 skipped, the
        // sink sees 1 to 4.
        sink.Row(++report.Rows, values);
    }
    sink.Finish();
    if (progress)
        progress(total, total);
    // The notes are copied only after Finish, so they include whatever the sink added while
    // closing.
    report.Notes = sink.Notes;
    return report;
}

std::vector<TExportColumn> VisibleExportColumns(const TDataTable &table)
{
    std::vector<TExportColumn> columns;
    for (int c = 0; c < table.ColumnCount(); ++c) {
        const TDataColumn &definition = table.ColumnAt(c);
        if (!definition.Visible)
            continue;
        TExportColumn column;
        column.Column = c;
        column.Title = definition.Title.isEmpty() ? definition.Name : definition.Title;
        column.Width = definition.Width;
        columns.push_back(column);
    }
    return columns;
}

TExportReport ExportResults(const TDataTable &table, const TExportOptions &options, const QString &fileName,
                            const TExportProgress &progress)
{
    CheckExportColumns(table, options);
    TExportReport report;
    TPartFile part(fileName);
    try {
        std::unique_ptr<TExportSink> sink = NewSink(options.Format, part.Path(), options.GuardFormulas);
        report = WriteExportRows(table, options, *sink, progress);
        // Returning here skips Commit, so the part file's destructor deletes it and the target is
        // untouched.
        if (report.Cancelled)
            return report;
    } catch (const TSqliteError &error) {
        throw TExportError(NamedAsChosen(error.Message(), part.Path(), fileName));
    } catch (const TExportError &error) {
        throw TExportError(NamedAsChosen(error.Message(), part.Path(), fileName));
    }
    part.Commit(fileName);
    return report;
}

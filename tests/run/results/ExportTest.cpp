/*
 * Exports a grid of awkward values to each file format and reads every file back with an external
 * Python script to check what other programs see. BuildExportTable makes a four-column table with
 * one hidden column, and Export sends it through ExportResults with the visible columns. ReadBack
 * runs read_export.py on the file and turns its JSON output into a TReadBack of headers, rows and
 * format-specific facts. The tests then compare columns with the input, allowing only the changes
 * each format is expected to make: formula guarding in CSV and TXT, and newline, length and
 * control-character limits in XLSX.
 */
#include "DataTable.h"
#include "ResultExport.h"
#include "QtPrinters.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// 40000 characters in all, more than the 32767 an XLSX cell holds, ending in digits so that a cut
// shows.
const QString LongValue = QString(39990, u'长') + u"0123456789"_s;

// The values that break naive writers, one per row of the title column.
const QStringList Awkward = {
    u"中文文本"_s,
    u"他说\"你好\", 然后走了"_s,
    u"第一行\r\n第二行\n第三行"_s,
    LongValue,
    u"控制\x01字符"_s,
    u"=1+1"_s,
    u"-12.5"_s,
    u"13800138000123456789"_s,
    u"@SUM(A1)"_s,
};

// The F3 column is marked not visible and filled with "secret", so it is absent from every export
// using VisibleExportColumns. Rows without a given address get one that contains commas.
void BuildExportTable(TDataTable &table, const QStringList &titles, const QStringList &addresses = {})
{
    TDataColumn no{u"NO"_s, TColumnType::String, 20, u"序号"_s, 50, true};
    TDataColumn title{u"F1"_s, TColumnType::String, 10000, u"标题"_s, 150, true};
    TDataColumn hidden{u"F3"_s, TColumnType::String, 10000, u"内部"_s, 150, false};
    TDataColumn url{u"URL"_s, TColumnType::String, 3000, u"来源地址"_s, 100, true};
    for (const TDataColumn &column : {no, title, hidden, url})
        table.AddColumn(column);
    table.Open();
    for (qsizetype i = 0; i < titles.size(); ++i) {
        table.Append();
        table.SetText(0, u"%1"_s.arg(i + 1, 6, 10, QChar(u'0')));
        table.SetText(1, titles[i]);
        table.SetText(2, u"secret"_s);
        table.SetText(3, i < addresses.size() ? addresses[i] : u"第[1]页[http://127.0.0.1/?a=1,b=2]"_s);
        table.Post();
    }
}

// Info keeps the script's whole JSON object, so tests can read keys such as bom, types or widths.
// Column uses value(), so a short row yields an empty string rather than failing.
struct TReadBack
{
    QJsonObject Info;
    QStringList Headers;
    QList<QStringList> Rows;

    QStringList Column(int column) const
    {
        QStringList values;
        for (const QStringList &row : Rows)
            values.append(row.value(column));
        return values;
    }
};

// The interpreter the system's packages (python3-openpyxl) serve, which a Python of the
// user's own on the path may not have.
QString SystemPython()
{
    // Prefers /usr/bin/python3 when it exists and otherwise takes whatever python3 is on the path.
    return QFile::exists(u"/usr/bin/python3"_s) ? u"/usr/bin/python3"_s : u"python3"_s;
}

// What Python's own readers (csv, json, sqlite3) and openpyxl see in the file.
TReadBack ReadBack(const QString &format, const QString &path)
{
    QProcess python;
    // Arguments are the script, the format name and the file; the script prints one JSON object on
    // stdout. The process has 60 seconds to finish.
    python.start(SystemPython(), {FixturePath(u"results/read_export.py"_s), format, path});
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    TReadBack read;
    read.Info = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    for (const QJsonValue &header : read.Info[u"headers"_s].toArray())
        read.Headers.append(header.toString());
    for (const QJsonValue &row : read.Info[u"rows"_s].toArray()) {
        QStringList values;
        for (const QJsonValue &value : row.toArray())
            values.append(value.toString());
        read.Rows.append(values);
    }
    return read;
}

// CSV and TXT are expected to prefix an apostrophe to =1+1 and @SUM(A1) only; -12.5 and the long
// digit string are left as they are.
QStringList Guarded(QStringList values)
{
    for (QString &value : values)
        if (value == u"=1+1"_s || value == u"@SUM(A1)"_s)
            value.prepend(u'\'');
    return values;
}

TExportReport Export(const TDataTable &table, TExportFormat format, const QString &path)
{
    TExportOptions options;
    options.Format = format;
    options.Columns = VisibleExportColumns(table);
    return ExportResults(table, options, path);
}

} // namespace

TEST(Export, TextFormatsReadBackByPythonsCsvModule)
{
    QTemporaryDir dir;
    TDataTable table;
    BuildExportTable(table, Awkward);
    // Both text formats are read back by Python's csv module and checked the same way.
    for (const auto &[format, name] : {std::pair{TExportFormat::Csv, u"csv"_s}, std::pair{TExportFormat::Txt, u"txt"_s}}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(u"out."_s + name);
        EXPECT_EQ(Export(table, format, path).Rows, Awkward.size());
        const TReadBack read = ReadBack(name, path);
        // The text file starts with a byte-order mark.
        EXPECT_TRUE(read.Info[u"bom"_s].toBool());
        EXPECT_EQ(read.Headers, (QStringList{u"序号"_s, u"标题"_s, u"来源地址"_s}));
        EXPECT_EQ(read.Column(1), Guarded(Awkward));
        EXPECT_EQ(read.Column(2).first(), u"第[1]页[http://127.0.0.1/?a=1,b=2]"_s);
    }
}

TEST(Export, JsonLinesAndSqliteKeepEveryValueAsText)
{
    QTemporaryDir dir;
    TDataTable table;
    BuildExportTable(table, Awkward);
    for (const auto &[format, name] :
         {std::pair{TExportFormat::JsonLines, u"jsonl"_s}, std::pair{TExportFormat::Sqlite, u"sqlite"_s}}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(u"out."_s + name);
        Export(table, format, path);
        const TReadBack read = ReadBack(name, path);
        EXPECT_EQ(read.Headers, (QStringList{u"序号"_s, u"标题"_s, u"来源地址"_s}));
        // JSON Lines and SQLite get no formula guard: the values come back exactly as given.
        EXPECT_EQ(read.Column(1), Awkward);
        EXPECT_EQ(read.Column(0).last(), u"000009"_s);
    }
    // Every JSON value is a string, and the SQLite file holds a single table named results.
    EXPECT_EQ(ReadBack(u"jsonl"_s, dir.filePath(u"out.jsonl"_s)).Info[u"types"_s].toArray(), QJsonArray{u"str"_s});
    EXPECT_EQ(ReadBack(u"sqlite"_s, dir.filePath(u"out.sqlite"_s)).Info[u"tables"_s].toArray(), QJsonArray{u"results"_s});
}

TEST(Export, AWorkbookOpensInOpenpyxlWithTextCellsABoldFrozenHeaderAndGridWidths)
{
    QTemporaryDir dir;
    TDataTable table;
    BuildExportTable(table, Awkward);
    const QString path = dir.filePath(u"out.xlsx"_s);
    const TExportReport report = Export(table, TExportFormat::Xlsx, path);
    const TReadBack read = ReadBack(u"xlsx"_s, path);
    QStringList expected = Awkward;
    // In the workbook CRLF reads back as LF, the long value is cut to 32767 characters, and the
    // control character is dropped.
    expected[2] = u"第一行\n第二行\n第三行"_s;
    expected[3] = LongValue.left(32767);
    expected[4] = u"控制字符"_s;
    EXPECT_EQ(read.Headers, (QStringList{u"序号"_s, u"标题"_s, u"来源地址"_s}));
    EXPECT_EQ(read.Column(1), expected);
    // Only the cell type "s" appears, so even the 20-digit number is stored as text.
    EXPECT_EQ(read.Info[u"types"_s].toArray(), QJsonArray{u"s"_s});   // the long number stays text
    EXPECT_TRUE(read.Info[u"bold"_s].toBool());
    EXPECT_EQ(read.Info[u"freeze"_s].toString(), u"A2"_s);
    const QJsonArray widths = read.Info[u"widths"_s].toArray();
    // The grid widths of 50, 150 and 100 pixels must keep their order in the workbook: first
    // narrowest, second widest.
    EXPECT_LT(widths[0].toDouble(), widths[2].toDouble());   // 50, 150 and 100 pixels in the grid
    EXPECT_LT(widths[2].toDouble(), widths[1].toDouble());
    ASSERT_EQ(report.Notes.size(), 1);
    // The cut value is on the fourth record, and the single note names that record.
    EXPECT_TRUE(report.Notes[0].contains(u"第 4 条"_s)) << report.Notes[0].toStdString();
}

TEST(Export, ChosenColumnsInChosenOrderAndRowsEmptyInAMarkedColumnLeftOut)
{
    QTemporaryDir dir;
    TDataTable table;
    // The second row's address is only spaces, and the address column is marked below as one whose
    // empty rows are left out, so whitespace counts as empty.
    BuildExportTable(table, {u"=1+1"_s, u"b"_s, u"c"_s}, {u"addr1"_s, u"  "_s, u"addr3"_s});
    TExportOptions options;
    options.Format = TExportFormat::Csv;
    options.GuardFormulas = false;
    // The columns come in the chosen order (address first), under the titles given here rather
    // than the grid's own.
    options.Columns = {TExportColumn{3, u"地址"_s, 100, true}, TExportColumn{1, u"标题"_s, 150, false}};
    const QString path = dir.filePath(u"chosen.csv"_s);
    // Of three rows the blank-address row is dropped, leaving 2; with GuardFormulas off, =1+1 is
    // written bare.
    EXPECT_EQ(ExportResults(table, options, path).Rows, 2);
    const TReadBack read = ReadBack(u"csv"_s, path);
    EXPECT_EQ(read.Headers, (QStringList{u"地址"_s, u"标题"_s}));
    EXPECT_EQ(read.Rows, (QList<QStringList>{{u"addr1"_s, u"=1+1"_s}, {u"addr3"_s, u"c"_s}}));
}

TEST(Export, ACancelledOrFailedExportLeavesNoFileBehind)
{
    QTemporaryDir dir;
    TDataTable table;
    QStringList many;
    for (int i = 0; i < 2500; ++i)
        many.append(u"row %1"_s.arg(i));
    BuildExportTable(table, many);
    for (const QString &name : {u"xlsx"_s, u"csv"_s, u"txt"_s, u"jsonl"_s, u"sqlite"_s}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(u"cancel."_s + name);
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the earlier export");
        old.close();
        TExportOptions options;
        options.Format = *FormatOfFileName(path);
        options.Columns = VisibleExportColumns(table);
        // The progress callback returns false once 2000 of the 2500 rows are done, which cancels
        // the export.
        const TExportReport report = ExportResults(table, options, path, [](qint64 done, qint64) { return done < 2000; });
        EXPECT_TRUE(report.Cancelled);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        // The file from the earlier export is left exactly as it was.
        EXPECT_EQ(old.readAll(), QByteArray("the earlier export"));
        old.close();
    }
    // Only the five earlier files remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 5);   // no part file left
    TExportOptions options;
    options.Columns = VisibleExportColumns(table);
    options.Format = TExportFormat::Csv;
    // A missing folder fails with TExportError, and so does an export with no columns.
    EXPECT_THROW(ExportResults(table, options, dir.filePath(u"no such folder/out.csv"_s)), TExportError);
    options.Columns.clear();
    EXPECT_THROW(ExportResults(table, options, dir.filePath(u"out.csv"_s)), TExportError);
}

TEST(Export, FormatsByFilterAndByFileName)
{
    EXPECT_EQ(ExportFilters(), (QStringList{u"Excel 工作簿(*.xlsx)"_s, u"CSV 文件(*.csv)"_s, u"文本文件(*.txt)"_s,
                                            u"JSON Lines(*.jsonl)"_s, u"SQLite 数据库(*.sqlite)"_s}));
    EXPECT_EQ(FormatOfFilter(u"文本文件(*.txt)"_s), TExportFormat::Txt);
    EXPECT_EQ(FormatOfFileName(u"/a/b/结果.JSONL"_s), TExportFormat::JsonLines);
    // Extension matching ignores case (.JSONL), and .xls is not a known format.
    EXPECT_FALSE(FormatOfFileName(u"/a/b/结果.xls"_s).has_value());
}

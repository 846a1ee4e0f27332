// An Excel workbook through libxlsxwriter in its constant-memory mode (each row goes to a
// temporary file as it is written). Every value is text, so long digit strings (phone numbers,
// ids) keep every digit; the header row is bold and frozen; columns are as wide as in the grid.
#include "ExportSink.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace {

// A cell holds at most this many characters.
constexpr qsizetype MaxCellLength = 32767;
// Rows of one sheet, the header included; more rows go on to another sheet.
constexpr qint64 MaxSheetRows = LXW_ROW_MAX;
constexpr int MaxNamedRows = 20;

bool AllowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Characters XML cannot carry (control characters, lone surrogates) are left out; a line
// break is a line feed, as a spreadsheet keeps it in a cell; a value longer than a cell holds
// is cut, never in the middle of a surrogate pair.
QByteArray CellText(const QString &value, bool &cut)
{
    QString clean;
    clean.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        char16_t u = value[i].unicode();
        if (u == u'\r') {
            if (i + 1 < value.size() && value[i + 1] == u'\n')
                continue;
            u = u'\n';
        }
        if (QChar::isHighSurrogate(u) && i + 1 < value.size() && QChar::isLowSurrogate(value[i + 1].unicode())) {
            if (clean.size() + 2 > MaxCellLength) {
                cut = true;
                break;
            }
            clean += value[i];
            clean += value[++i];
            continue;
        }
        if (!AllowedInXml(u) || QChar::isSurrogate(u))
            continue;
        if (clean.size() + 1 > MaxCellLength) {
            cut = true;
            break;
        }
        clean += QChar(u);
    }
    return clean.toUtf8();
}

class TXlsxSink final : public TExportSink
{
public:
    explicit TXlsxSink(const QString &path) : FTempDir(QDir(QFileInfo(path).absolutePath()).path().toLocal8Bit())
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = FTempDir.data();
        options.use_zip64 = LXW_TRUE;
        FWorkbook = workbook_new_opt(path.toLocal8Bit().constData(), &options);
        if (!FWorkbook)
            throw TExportError(u"%1: 无法建立工作簿"_s.arg(path));
        FBold = workbook_add_format(FWorkbook);
        format_set_bold(FBold);
    }

    ~TXlsxSink() override
    {
        if (FWorkbook) {
            // Closing writes the file; the caller removes what a failed export leaves.
            workbook_close(FWorkbook);
        }
    }

    void Begin(const QStringList &headers, const std::vector<int> &widths) override
    {
        FHeaders = headers;
        FWidths = widths;
        NewSheet();
    }

    void Row(qint64 number, const std::vector<QString> &values) override
    {
        if (FSheetRow >= MaxSheetRows)
            NewSheet();
        for (size_t c = 0; c < values.size(); ++c) {
            bool cut = false;
            const QByteArray text = CellText(values[c], cut);
            Check(worksheet_write_string(FSheet, lxw_row_t(FSheetRow), lxw_col_t(c), text.constData(), nullptr));
            if (cut && (FCutRows.isEmpty() || FCutRows.last() != number))
                FCutRows.append(number);
        }
        ++FSheetRow;
    }

    void Finish() override
    {
        lxw_workbook *workbook = std::exchange(FWorkbook, nullptr);
        Check(workbook_close(workbook));
        if (FCutRows.isEmpty())
            return;
        QStringList rows;
        for (qsizetype i = 0; i < FCutRows.size() && i < MaxNamedRows; ++i)
            rows.append(QString::number(FCutRows[i]));
        if (FCutRows.size() > MaxNamedRows)
            rows.append(u"…（共 %1 行）"_s.arg(FCutRows.size()));
        Notes.append(u"导出 Excel：第 %1 条记录中有超过 32767 个字符的值，已截断。"_s.arg(rows.join(u", "_s)));
    }

private:
    void NewSheet()
    {
        FSheet = workbook_add_worksheet(FWorkbook, nullptr);
        if (!FSheet)
            throw TExportError(u"无法添加工作表"_s);
        for (qsizetype c = 0; c < FHeaders.size(); ++c) {
            worksheet_set_column_pixels(FSheet, lxw_col_t(c), lxw_col_t(c), std::max(FWidths[size_t(c)], 20), nullptr);
            bool cut = false;
            Check(worksheet_write_string(FSheet, 0, lxw_col_t(c), CellText(FHeaders[c], cut).constData(), FBold));
        }
        worksheet_freeze_panes(FSheet, 1, 0);
        FSheetRow = 1;
    }

    void Check(lxw_error error) const
    {
        if (error != LXW_NO_ERROR)
            throw TExportError(u"Excel: "_s + QString::fromUtf8(lxw_strerror(error)));
    }

    QByteArray FTempDir;
    lxw_workbook *FWorkbook = nullptr;
    lxw_format *FBold = nullptr;
    lxw_worksheet *FSheet = nullptr;
    QStringList FHeaders;
    std::vector<int> FWidths;
    qint64 FSheetRow = 0;
    QList<qint64> FCutRows;
};

} // namespace

std::unique_ptr<TExportSink> NewXlsxSink(const QString &path)
{
    return std::make_unique<TXlsxSink>(path);
}

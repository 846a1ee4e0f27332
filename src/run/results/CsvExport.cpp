// CSV and tab-separated text: UTF-8 with a byte-order mark (so that a spreadsheet on a Chinese
// system does not take it for the local code page), RFC 4180 quoting, CR LF between records,
// line breaks kept inside quoted values.
#include "ExportSink.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// A spreadsheet runs a cell that starts with one of these as a formula; a plain number
// ("-12.5", "+3") is only a number and stays as it is.
bool LooksLikeFormula(const QString &value)
{
    static const QRegularExpression number(u"^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"_s);
    if (value.isEmpty() || !QStringView(u"=+-@").contains(value.front()))
        return false;
    return !number.match(value).hasMatch();
}

class TCsvSink final : public TExportSink
{
public:
    TCsvSink(const QString &path, char16_t delimiter, bool guardFormulas)
        : FFile(path), FDelimiter(delimiter), FGuardFormulas(guardFormulas)
    {
        FFile.WriteBytes("\xEF\xBB\xBF");
    }

    void Begin(const QStringList &headers, const std::vector<int> &) override
    {
        WriteRecord(std::vector<QString>(headers.begin(), headers.end()), false);
    }

    void Row(qint64, const std::vector<QString> &values) override { WriteRecord(values, FGuardFormulas); }

    void Finish() override { FFile.Close(); }

private:
    void WriteRecord(const std::vector<QString> &values, bool guard)
    {
        FLine.resize(0);
        for (size_t i = 0; i < values.size(); ++i) {
            if (i > 0)
                FLine += FDelimiter;
            AppendField(guard && LooksLikeFormula(values[i]) ? u'\'' + values[i] : values[i]);
        }
        FLine += u"\r\n"_s;
        FFile.Write(FLine);
    }

    void AppendField(const QString &value)
    {
        bool quote = false;
        for (const QChar c : value)
            if (c == FDelimiter || c == u'"' || c == u'\r' || c == u'\n') {
                quote = true;
                break;
            }
        if (!quote) {
            FLine += value;
            return;
        }
        FLine += u'"';
        for (const QChar c : value) {
            if (c == u'"')
                FLine += u'"';
            FLine += c;
        }
        FLine += u'"';
    }

    TTextExportFile FFile;
    char16_t FDelimiter;
    bool FGuardFormulas;
    QString FLine;
};

} // namespace

std::unique_ptr<TExportSink> NewCsvSink(const QString &path, char16_t delimiter, bool guardFormulas)
{
    return std::make_unique<TCsvSink>(path, delimiter, guardFormulas);
}

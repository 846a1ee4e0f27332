// JSON Lines: one object per row, the headers as keys, every value a string.
#include "ExportSink.h"

using namespace Qt::StringLiterals;

namespace {

void AppendJsonString(QString &out, const QString &text)
{
    static const char16_t hex[] = u"0123456789abcdef";
    out += u'"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"': out += u"\\\""_s; break;
        case u'\\': out += u"\\\\"_s; break;
        case u'\n': out += u"\\n"_s; break;
        case u'\r': out += u"\\r"_s; break;
        case u'\t': out += u"\\t"_s; break;
        default:
            if (u < 0x20) {
                out += u"\\u00"_s;
                out += QChar(hex[u >> 4]);
                out += QChar(hex[u & 15]);
            } else {
                out += c;
            }
        }
    }
    out += u'"';
}

class TJsonLinesSink final : public TExportSink
{
public:
    explicit TJsonLinesSink(const QString &path) : FFile(path) {}

    // Each header's quoted key and colon are built once here, so Row only concatenates. The widths
    // are ignored. Row indexes FKeys by value position, so a row may not have more values than
    // there were headers.
    void Begin(const QStringList &headers, const std::vector<int> &) override
    {
        for (const QString &header : headers) {
            QString key;
            AppendJsonString(key, header);
            FKeys.append(key + u':');
        }
    }

    void Row(qint64, const std::vector<QString> &values) override
    {
        // Empties the line so every row is built in the same string.
        FLine.resize(0);
        FLine += u'{';
        for (size_t i = 0; i < values.size(); ++i) {
            if (i > 0)
                FLine += u',';
            FLine += FKeys[qsizetype(i)];
            AppendJsonString(FLine, values[i]);
        }
        // Each object ends in a newline, one line per row: headers a and b with values x and y
        // give {"a":"x","b":"y"}.
        FLine += u"}\n"_s;
        FFile.Write(FLine);
    }

    void Finish() override { FFile.Close(); }

private:
    TTextExportFile FFile;
    QStringList FKeys;
    QString FLine;
};

} // namespace

std::unique_ptr<TExportSink> NewJsonLinesSink(const QString &path)
{
    return std::make_unique<TJsonLinesSink>(path);
}

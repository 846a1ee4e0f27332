// fuzzes: garner_results
// The export writers' escaping: whatever the values hold (quotes, delimiters, line breaks,
// control characters, lone surrogates), a CSV reader and a JSON reader get every value
// back as UTF-8 carries it, in its own cell, and no guarded cell starts a formula.
#include "ExportSink.h"
#include "FuzzInput.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// RFC 4180 as a spreadsheet reads it, after the byte-order mark.
QList<QStringList> ReadCsv(const QString &text, QChar delimiter)
{
    QList<QStringList> records;
    QStringList record;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                cell += c, ++i;
            else if (c == u'"')
                quoted = false;
            else
                cell += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == delimiter) {
            record.append(cell), cell.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            record.append(cell), cell.clear();
            records.append(record), record.clear();
            ++i;
        } else {
            cell += c;
        }
    }
    if (quoted || !cell.isEmpty() || !record.isEmpty())
        abort();
    return records;
}

// A value as UTF-8 carries it: a lone surrogate comes back as U+FFFD, and a leading U+FEFF
// stays a character (QString::fromUtf8 would take it for a byte-order mark and drop it).
QString AsUtf8Carries(const QString &value)
{
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decode(value.toUtf8());
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        abort();
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    if (size < 2)
        return 0;
    const int columns = 1 + data[0] % 4;
    const bool guard = data[0] & 0x10;
    const QChar delimiter = (data[0] & 0x20) ? u'\t' : u',';
    const QString text = FuzzText(data + 1, size - 1);
    std::vector<QString> values;
    QStringList headers;
    const qsizetype piece = text.size() / columns + 1;
    for (int c = 0; c < columns; ++c) {
        values.push_back(text.mid(c * piece, piece));
        headers.append(QStringLiteral("c%1").arg(c));
    }

    const QString csvPath = dir.filePath(QStringLiteral("out.csv"));
    auto csv = NewCsvSink(csvPath, delimiter.unicode(), guard);
    csv->Begin(headers, std::vector<int>(size_t(columns), 64));
    csv->Row(1, values);
    csv->Finish();
    csv.reset();
    // The byte-order mark is checked as bytes: decoding would drop it unseen.
    const QByteArray csvBytes = ReadFile(csvPath);
    if (!csvBytes.startsWith("\xEF\xBB\xBF"))
        abort();
    const QList<QStringList> records = ReadCsv(QString::fromUtf8(csvBytes.mid(3)), delimiter);
    if (records.size() != 2 || records[0] != headers || records[1].size() != columns)
        abort();
    for (int c = 0; c < columns; ++c) {
        const QString expected = AsUtf8Carries(values[size_t(c)]);
        const QString &cell = records[1][c];
        if (cell != expected && !(guard && cell == u'\'' + expected))
            abort();
        if (guard && (cell.startsWith(u'=') || cell.startsWith(u'@')))
            abort();
    }

    const QString jsonPath = dir.filePath(QStringLiteral("out.jsonl"));
    auto jsonl = NewJsonLinesSink(jsonPath);
    jsonl->Begin(headers, std::vector<int>(size_t(columns), 64));
    jsonl->Row(1, values);
    jsonl->Finish();
    jsonl.reset();
    const QString written = QString::fromUtf8(ReadFile(jsonPath));
    if (!written.endsWith(u'\n') || written.count(u'\n') != 1)
        abort();
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(written.toUtf8(), &error).object();
    if (error.error != QJsonParseError::NoError || object.size() != columns)
        abort();
    // Qt's JSON reader drops a U+FEFF that the file holds inside a string (the bytes are
    // there: the CSV check above sees the same writer's output whole), so both sides go without.
    const auto withoutFeff = [](QString text) { return text.remove(QChar(0xFEFF)); };
    for (int c = 0; c < columns; ++c)
        if (withoutFeff(object.value(headers[c]).toString()) != withoutFeff(AsUtf8Carries(values[size_t(c)])))
            abort();
    return 0;
}

// The stored form of a record table: a 32-bit length and the text block, a 105-byte script
// block header and its script, then one record per non-empty blob cell.
#include "PelMemoryDataSet.h"

#include "CommaList.h"
#include "SafeFile.h"
#include "StoreError.h"
#include "TextCodec.h"

#include <QBuffer>
#include <QIODevice>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

constexpr int NameBytes = 100;
constexpr int ScriptHeaderSize = 1 + NameBytes + 4;
constexpr QChar FieldSeparator = QChar(0x02);

void AppendUInt32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// A name slot: a length byte and 100 bytes, of which the length says how many count. A
// GB18030 character may take up to four bytes, so the cut falls on a character boundary.
void AppendNameSlot(QByteArray &out, const QString &name)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype step = (name.at(i).isHighSurrogate() && i + 1 < name.size()) ? 2 : 1;
        const QByteArray piece = ToAnsi(name.mid(i, step));
        if (bytes.size() + piece.size() > NameBytes)
            break;
        bytes += piece;
        i += step;
    }
    out.append(char(bytes.size()));
    out.append(bytes);
    out.append(QByteArray(NameBytes - bytes.size(), '\0'));
}

// Reads the stored form from memory with every length checked against what is really
// there, so a damaged length never allocates more than the input holds.
class TStoredReader
{
public:
    TStoredReader(const QByteArray &bytes, const QString &source) : FBytes(bytes), FSource(source) {}

    bool AtEnd() const { return FPos >= FBytes.size(); }

    QByteArray Take(qint64 count, const char *what)
    {
        if (count < 0 || count > FBytes.size() - FPos)
            Fail(what, count);
        const QByteArray part = FBytes.mid(FPos, qsizetype(count));
        FPos += qsizetype(count);
        return part;
    }

    quint32 TakeUInt32(const char *what)
    {
        const QByteArray bytes = Take(4, what);
        return qFromLittleEndian<quint32>(bytes.constData());
    }

    QString TakeNameSlot(const char *what)
    {
        const QByteArray slot = Take(1 + NameBytes, what);
        const int length = quint8(slot.at(0));
        if (length > NameBytes)
            throw EReadError(u"Stream read error: %1, byte %2: %3 name length %4 is above %5"_s
                                 .arg(FSource).arg(FPos - slot.size()).arg(QLatin1StringView(what))
                                 .arg(length).arg(NameBytes));
        return FromAnsi(slot.mid(1, length));
    }

    qsizetype Position() const { return FPos; }
    const QString &Source() const { return FSource; }

private:
    [[noreturn]] void Fail(const char *what, qint64 count) const
    {
        throw EReadError(u"Stream read error: %1, byte %2: %3 needs %4 bytes, %5 left"_s
                             .arg(FSource).arg(FPos).arg(QLatin1StringView(what)).arg(count)
                             .arg(FBytes.size() - FPos));
    }

    const QByteArray &FBytes;
    QString FSource;
    qsizetype FPos = 0;
};

} // namespace

namespace {

bool IsLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n' || c.unicode() == 0;
}

// The next line of text from pos, as the line splitter cuts them; pos moves past its break.
QStringView NextLine(QStringView text, qsizetype &pos)
{
    const qsizetype start = pos;
    const qsizetype size = text.size();
    while (pos < size && !IsLineBreak(text[pos]))
        ++pos;
    const QStringView line = text.mid(start, pos - start);
    if (pos < size) {
        if (text[pos] == u'\r' && pos + 1 < size && text[pos + 1] == u'\n')
            pos += 2;
        else
            ++pos;
    }
    return line;
}

// The comma list of the lines of value, into out (emptied first).
void WriteLinesAsCommaList(QString &out, QStringView value)
{
    out.clear();
    qsizetype pos = 0;
    bool first = true;
    int count = 0;
    while (pos < value.size()) {
        const QStringView line = NextLine(value, pos);
        if (!first)
            out += u',';
        first = false;
        AppendCommaItem(out, line);
        ++count;
    }
    if (count == 1 && out.isEmpty())
        out = QStringLiteral("\"\"");
}

} // namespace

QByteArray TPelMemoryDataSet::TextBlock() const
{
    const int count = RecordCount();
    const int fieldCount = FFields.Count();
    qsizetype estimate = 64;
    for (int i = 0; i < fieldCount; ++i)
        for (const QString &value : FFields.GetField(i)->FValues)
            estimate += value.size() + 4;

    QString text;
    text.reserve(estimate + estimate / 8);
    for (int i = 0; i < fieldCount; ++i) {
        const TMField *field = FFields.GetField(i);
        if (i > 0)
            text += FieldSeparator;
        text += field->FieldName;
        text += FieldSeparator;
        text += MFieldTypeName(field->DataType);
    }
    text += u"\r\n";

    // Each record line is the comma list of its fields' items, each item the comma list of
    // the lines of the value as AsString reads it. Written straight into the text, without
    // moving the table's position.
    QString item;
    QString unquoted;
    for (int r = 0; r < count; ++r) {
        for (int i = 0; i < fieldCount; ++i) {
            const TMField *field = FFields.GetField(i);
            if (i > 0)
                text += u',';
            // A blob cell's token means nothing outside this process and its bytes travel
            // in the blob records, so the text block carries it empty: the same table then
            // always gives the same bytes.
            if (field->DataType == TMFieldType::mftBlob) {
                if (fieldCount == 1)
                    text += u"\"\"";
                continue;
            }
            QStringView value;
            if (NeedSingleQuotes) {
                TMField *positioned = const_cast<TMField *>(field);
                const int saved = positioned->FCurPos;
                positioned->FCurPos = r;
                unquoted = positioned->AsString();
                positioned->FCurPos = saved;
                value = unquoted;
            } else {
                value = TrimmedView(field->RawValueAt(r));
            }
            WriteLinesAsCommaList(item, value);
            if (fieldCount == 1 && item.isEmpty())
                text += u"\"\"";
            else
                AppendCommaItem(text, item);
        }
        text += u"\r\n";
    }
    return EncodeText(text, FStoredEncoding);
}

void TPelMemoryDataSet::ApplyTextBlock(const QByteArray &bytes)
{
    const TDecodedText decoded = DecodeText(bytes);
    FStoredEncoding = decoded.Encoding;
    const QStringView text(decoded.Text);
    qsizetype pos = 0;

    QStringList headerParts;
    if (pos < text.size()) {
        QString header = TrimText(NextLine(text, pos));
        header.replace(FieldSeparator, u'\n');
        headerParts = SplitLines(header);
    }
    FFields.Clear();
    for (qsizetype i = 0; i + 1 < headerParts.size(); i += 2)
        FFields.Add(headerParts.at(i), MFieldTypeFromName(TrimText(headerParts.at(i + 1))));
    NeedSingleQuotes = false;
    FBof = true;
    FEof = true;

    const int fieldCount = FFields.Count();
    std::vector<QStringList *> values;
    for (int i = 0; i < fieldCount; ++i)
        values.push_back(&FFields.GetField(i)->FValues);
    const qsizetype expected = text.count(u'\n');
    for (QStringList *list : values)
        list->reserve(expected);

    QString outerScratch;
    QString innerScratch;
    QString joined;
    while (pos < text.size()) {
        const QStringView line = NextLine(text, pos);
        for (QStringList *list : values)
            list->append(QString());
        int index = 0;
        ForEachCommaItem(line, outerScratch, [&](QStringView item) {
            if (index >= fieldCount) {
                ++index;
                return;   // items past the fields are dropped
            }
            QString &target = values[size_t(index++)]->last();
            bool plain = true;
            for (QChar c : item)
                if (c.unicode() <= 0x20 || c == u'"' || c == u',') {
                    plain = false;
                    break;
                }
            if (plain) {
                target = item.toString();
                return;
            }
            // The item's own items are the value's lines.
            joined.clear();
            ForEachCommaItem(item, innerScratch, [&joined](QStringView part) {
                joined += part;
                joined += u"\r\n";
            });
            target = TrimmedView(joined).toString();
        });
    }
    for (int i = 0; i < fieldCount; ++i)
        FFields.GetField(i)->FCurPos = FFields.GetField(i)->FValues.isEmpty() ? 0 : int(FFields.GetField(i)->FValues.size()) - 1;
    if (fieldCount > 0 && RecordCount() > 0) {
        FBof = false;
        FEof = false;
    }

    // Blob cells hold tokens of the process that wrote them; only blob records rebind them.
    for (int i = 0; i < fieldCount; ++i) {
        TMField *field = FFields.GetField(i);
        if (field->DataType == TMFieldType::mftBlob) {
            field->FBlobs.clear();
            for (QString &value : field->FValues)
                value.clear();
        }
    }
}

QByteArray TPelMemoryDataSet::StoredForm()
{
    const QByteArray text = TextBlock();
    if (!NeedProcessBlob)
        return text;

    QByteArray out;
    out.reserve(text.size() + 4 + ScriptHeaderSize);
    AppendUInt32(out, quint32(text.size()));
    out += text;

    QByteArray script;
    const bool withScript = NeedSQLScript && FScriptLines;
    if (withScript)
        script = EncodeText(JoinLines(*FScriptLines), FStoredEncoding);
    AppendNameSlot(out, withScript ? TableName.left(NameBytes) : QString());
    AppendUInt32(out, quint32(script.size()));
    out += script;

    for (int i = 0; i < FFields.Count(); ++i) {
        const TMField *field = FFields.GetField(i);
        if (field->DataType != TMFieldType::mftBlob)
            continue;
        for (int r = 0; r < field->FValues.size(); ++r) {
            const QByteArray bytes = field->FBlobs.value(field->FValues.at(r));
            if (bytes.isEmpty())
                continue;
            AppendNameSlot(out, field->FieldName);
            AppendUInt32(out, quint32(r));
            AppendUInt32(out, quint32(bytes.size()));
            out += bytes;
        }
    }
    return out;
}

void TPelMemoryDataSet::LoadStoredForm(const QByteArray &bytes, const QString &source)
{
    if (!NeedProcessBlob) {
        ApplyTextBlock(bytes);
        First();
        return;
    }
    TStoredReader reader(bytes, source);
    const quint32 length = reader.TakeUInt32("text block length");
    // Everything up to here has only been read: a text block that is not all there leaves
    // the table as it was.
    ApplyTextBlock(reader.Take(length, "text block"));

    TableName = reader.TakeNameSlot("table name");
    const quint32 scriptLength = reader.TakeUInt32("script length");
    if (scriptLength > 0) {
        const QByteArray script = reader.Take(scriptLength, "script");
        ScriptLines() = SplitLines(DecodeText(script).Text);
    }

    while (!reader.AtEnd()) {
        const QString fieldName = reader.TakeNameSlot("blob field name");
        const quint32 record = reader.TakeUInt32("blob record index");
        const quint32 count = reader.TakeUInt32("blob byte count");
        if (count == 0)
            continue;
        const QByteArray blob = reader.Take(count, "blob bytes");
        TMField *field = FFields.FindField(fieldName);
        if (!field || field->DataType != TMFieldType::mftBlob)
            throw EReadError(u"Stream read error: %1, byte %2: blob for unknown field [%3]"_s
                                 .arg(source).arg(reader.Position()).arg(fieldName));
        if (record >= quint32(field->FValues.size()))
            throw EReadError(u"Stream read error: %1, byte %2: blob for record %3 of %4"_s
                                 .arg(source).arg(reader.Position()).arg(record).arg(field->FValues.size()));
        field->SetBlobBytesAt(int(record), blob);
    }
    First();
}

void TPelMemoryDataSet::SaveToFile(const QString &fileName)
{
    WriteFileAtomically(fileName, StoredForm());
}

void TPelMemoryDataSet::LoadFromFile(const QString &fileName)
{
    LoadStoredForm(ReadWholeFile(fileName), fileName);
}

void TPelMemoryDataSet::SaveToStream(QIODevice &stream)
{
    const QByteArray bytes = StoredForm();
    if (stream.write(bytes) != bytes.size())
        throw TStoreError(u"Stream write error: "_s + stream.errorString());
}

void TPelMemoryDataSet::LoadFromStream(QIODevice &stream)
{
    const QByteArray bytes = stream.readAll();
    LoadStoredForm(bytes, u"stream"_s);
}

QByteArray TPelMemoryDataSet::Data()
{
    // A table that cannot be turned into bytes gives none; callers treat that as no data.
    try {
        return StoredForm();
    } catch (const std::exception &) {
        return QByteArray();
    }
}

void TPelMemoryDataSet::SetData(const QByteArray &bytes)
{
    // As documented for Data: a failed conversion leaves whatever was read and says nothing.
    try {
        LoadStoredForm(bytes, u"data"_s);
    } catch (const std::exception &) {
    }
}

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

QByteArray TPelMemoryDataSet::TextBlock() const
{
    QString text;
    {
        QStringList header;
        for (int i = 0; i < FFields.Count(); ++i) {
            const TMField *field = FFields.GetField(i);
            header.append(field->FieldName);
            header.append(MFieldTypeName(field->DataType));
        }
        text += header.join(FieldSeparator);
        text += u"\r\n";
    }
    const int count = RecordCount();
    const int fieldCount = FFields.Count();
    QStringList items;
    items.reserve(fieldCount);
    // Values are written as AsString reads them (trimmed, unquoted) without moving the
    // table's position.
    std::vector<int> saved;
    for (int i = 0; i < fieldCount; ++i)
        saved.push_back(FFields.GetField(i)->FCurPos);
    for (int r = 0; r < count; ++r) {
        items.clear();
        for (int i = 0; i < fieldCount; ++i) {
            TMField *field = FFields.GetField(i);
            field->FCurPos = r;
            // A blob cell's token means nothing outside this process and its bytes travel
            // in the blob records, so the text block carries it empty: the same table
            // then always gives the same bytes.
            if (field->DataType == TMFieldType::mftBlob) {
                items.append(QString());
                continue;
            }
            const QString value = field->AsString();
            // Lines of a one-line value are the value itself: the common case skips a list.
            bool plain = true;
            for (QChar c : value)
                if (c == u'\r' || c == u'\n' || c.unicode() == 0) {
                    plain = false;
                    break;
                }
            items.append(plain ? (value.isEmpty() ? QString() : WriteCommaList({value}))
                               : WriteCommaList(SplitLines(value)));
        }
        text += WriteCommaList(items);
        text += u"\r\n";
    }
    for (int i = 0; i < fieldCount; ++i)
        FFields.GetField(i)->FCurPos = saved[size_t(i)];
    return EncodeText(text, FStoredEncoding);
}

void TPelMemoryDataSet::ApplyTextBlock(const QByteArray &bytes)
{
    const TDecodedText decoded = DecodeText(bytes);
    FStoredEncoding = decoded.Encoding;
    const QStringList lines = SplitLines(decoded.Text);

    QStringList headerParts;
    if (!lines.isEmpty()) {
        QString header = TrimText(lines.first());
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
    for (qsizetype l = 1; l < lines.size(); ++l) {
        const QStringList items = ReadCommaList(lines.at(l));
        Append();
        const qsizetype used = qMin<qsizetype>(items.size(), fieldCount);
        for (qsizetype i = 0; i < used; ++i) {
            TMField *field = FFields.GetField(int(i));
            const QString &item = items.at(i);
            bool plain = true;
            for (QChar c : item)
                if (c.unicode() <= 0x20 || c == u'"' || c == u',') {
                    plain = false;
                    break;
                }
            field->FValues.last() = plain ? item : TrimText(JoinLines(ReadCommaList(item)));
        }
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

// The stored form of a record table: a 32-bit length and the text block, a 105-byte script
// block header and its script, then one record per non-empty blob cell.
#include "PelMemoryDataSet.h"

#include "CommaList.h"
#include "SafeFile.h"
#include "StoreError.h"
#include "TextCodec.h"
#include "TextPieces.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>
#include <QSaveFile>
#include <QtEndian>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr int NameBytes = 100;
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

[[noreturn]] void RaiseShortInput(const QString &source, qint64 at, const char *what, qint64 count, qint64 left)
{
    throw EReadError(u"Stream read error: %1, byte %2: %3 needs %4 bytes, %5 left"_s.arg(source).arg(at)
                         .arg(QLatin1StringView(what)).arg(count).arg(left));
}

// Reads the part of a stored form after the text block from memory, with every length
// checked against what is really there, so a damaged length never allocates more than
// the input holds. Positions in messages count from the start of the stored form.
class TStoredReader
{
public:
    TStoredReader(const QByteArray &bytes, const QString &source, qint64 base)
        : FBytes(bytes), FSource(source), FBase(base) {}

    bool AtEnd() const { return FPos >= FBytes.size(); }

    // A view into the input, valid as long as the input is.
    QByteArrayView Take(qint64 count, const char *what)
    {
        if (count < 0 || count > FBytes.size() - FPos)
            RaiseShortInput(FSource, Position(), what, count, FBytes.size() - FPos);
        const QByteArrayView part = QByteArrayView(FBytes).sliced(FPos, qsizetype(count));
        FPos += qsizetype(count);
        return part;
    }

    quint32 TakeUInt32(const char *what)
    {
        return qFromLittleEndian<quint32>(Take(4, what).data());
    }

    QString TakeNameSlot(const char *what)
    {
        const QByteArrayView slot = Take(1 + NameBytes, what);
        const int length = quint8(slot.at(0));
        if (length > NameBytes)
            throw EReadError(u"Stream read error: %1, byte %2: %3 name length %4 is above %5"_s
                                 .arg(FSource).arg(Position() - slot.size()).arg(QLatin1StringView(what))
                                 .arg(length).arg(NameBytes));
        QString name;
        AppendDecoded(name, slot.sliced(1, length), TTextEncoding::Ansi);
        return name;
    }

    qint64 Position() const { return FBase + FPos; }

private:
    const QByteArray &FBytes;
    QString FSource;
    qint64 FBase = 0;
    qsizetype FPos = 0;
};

} // namespace

namespace {

// The comma list of the lines of value, into out (emptied first).
void WriteLinesAsCommaList(QString &out, QStringView value)
{
    out.resize(0);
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

void TPelMemoryDataSet::AppendTextBlock(QByteArray &out, const std::function<void(QByteArray &)> &spill) const
{
    const int count = RecordCount();
    const int fieldCount = FFields.Count();
    qsizetype estimate = 64 + qsizetype(count) * fieldCount * 4;
    for (int i = 0; i < fieldCount; ++i)
        estimate += FFields.GetField(i)->FValues.LiveBytes() / 2;
    out.reserve(out.size() + qMin(estimate + estimate / 2, 2 * TextPieceSize));
    out += EncodingMark(FStoredEncoding);

    QString text;
    text.reserve(TextPieceSize + TextPieceSize / 4);
    auto flush = [&] {
        AppendEncoded(out, text, FStoredEncoding);
        text.resize(0);
        if (spill)
            spill(out);
    };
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
    // moving the table's position, and encoded a piece at a time.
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
                value = TrimmedView(field->ValueAt(r));
            }
            WriteLinesAsCommaList(item, value);
            if (fieldCount == 1 && item.isEmpty())
                text += u"\"\"";
            else
                AppendCommaItem(text, item);
        }
        text += u"\r\n";
        if (text.size() >= TextPieceSize)
            flush();
    }
    flush();
}

void TPelMemoryDataSet::ApplyTextBlock(TByteSource &source, TTextEncoding encoding)
{
    FStoredEncoding = encoding;
    TLineReader lines(source, encoding);

    QStringList headerParts;
    if (!lines.AtEnd()) {
        QString header = TrimText(lines.Next());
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
    std::vector<TValueStore *> values;
    for (int i = 0; i < fieldCount; ++i)
        values.push_back(&FFields.GetField(i)->FValues);

    QString outerScratch;
    QString innerScratch;
    QString joined;
    while (!lines.AtEnd()) {
        const QStringView line = lines.Next();
        int index = 0;
        ForEachCommaItem(line, outerScratch, [&](QStringView item) {
            if (index >= fieldCount)
                return;   // items past the fields are dropped
            TValueStore &target = *values[size_t(index++)];
            bool plain = true;
            for (QChar c : item)
                if (c.unicode() <= 0x20 || c == u'"' || c == u',') {
                    plain = false;
                    break;
                }
            if (plain) {
                target.AppendText(item);
                return;
            }
            // The item's own items are the value's lines.
            joined.resize(0);
            ForEachCommaItem(item, innerScratch, [&joined](QStringView part) {
                joined += part;
                joined += u"\r\n";
            });
            target.AppendText(TrimmedView(joined));
        });
        for (; index < fieldCount; ++index)
            values[size_t(index)]->AppendText({});
    }
    for (int i = 0; i < fieldCount; ++i)
        FFields.GetField(i)->FCurPos = qMax(FFields.GetField(i)->FValues.Count() - 1, 0);
    if (fieldCount > 0 && RecordCount() > 0) {
        FBof = false;
        FEof = false;
    }

    // Blob cells hold tokens of the process that wrote them; only blob records rebind them.
    for (int i = 0; i < fieldCount; ++i) {
        TMField *field = FFields.GetField(i);
        if (field->DataType == TMFieldType::mftBlob) {
            field->FBlobs.clear();
            for (int r = 0; r < field->FValues.Count(); ++r)
                field->FValues.SetText(r, {});
        }
    }
}

void TPelMemoryDataSet::AppendScriptAndBlobs(QByteArray &out) const
{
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
        for (int r = 0; r < field->FValues.Count(); ++r) {
            const QByteArray bytes = field->BlobBytesAt(r);
            if (bytes.isEmpty())
                continue;
            AppendNameSlot(out, field->FieldName);
            AppendUInt32(out, quint32(r));
            AppendUInt32(out, quint32(bytes.size()));
            out += bytes;
        }
    }
}

void TPelMemoryDataSet::WriteStoredForm(QIODevice &device, const QString &target) const
{
    auto spill = [&](QByteArray &bytes) {
        if (device.write(bytes) != bytes.size())
            throw TFileError(target, device.errorString());
        bytes.resize(0);
    };
    QByteArray out;
    if (!NeedProcessBlob) {
        AppendTextBlock(out, spill);
        return;
    }
    // The text block goes out a piece at a time; its length is written over the place
    // kept for it once it is known.
    const qint64 start = device.pos();
    AppendUInt32(out, 0);
    AppendTextBlock(out, spill);
    const qint64 length = device.pos() - start - 4;
    if (length > qint64(std::numeric_limits<quint32>::max()))
        throw TStoreError(u"The table is too large for its stored form (%1 bytes of text)"_s.arg(length));
    AppendUInt32(out, quint32(length));
    if (!device.seek(start))
        throw TFileError(target, device.errorString());
    spill(out);
    if (!device.seek(start + 4 + length))
        throw TFileError(target, device.errorString());
    AppendScriptAndBlobs(out);
    spill(out);
}

QByteArray TPelMemoryDataSet::StoredForm()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteStoredForm(buffer, u"data"_s);
    return buffer.data();
}

void TPelMemoryDataSet::LoadFromDevice(QIODevice &device, const QString &source)
{
    const qint64 total = device.size() - device.pos();
    qint64 length = total;
    if (NeedProcessBlob) {
        char bytes[4];
        if (total < 4 || device.read(bytes, 4) != 4)
            RaiseShortInput(source, 0, "text block length", 4, qMax<qint64>(total, 0));
        length = qFromLittleEndian<quint32>(bytes);
        // Everything up to here has only been read: a text block that is not all there
        // leaves the table as it was.
        if (length > total - 4)
            RaiseShortInput(source, 4, "text block", length, total - 4);
    }
    qsizetype markSize = 0;
    const TTextEncoding encoding = DetectEncoding(device.peek(qMin<qint64>(length, 3)), &markSize);
    device.skip(markSize);
    TDeviceSource text(device, length - markSize, source);
    ApplyTextBlock(text, encoding);
    if (NeedProcessBlob)
        ReadScriptAndBlobs(device.readAll(), source, 4 + length);
    First();
}

void TPelMemoryDataSet::ReadScriptAndBlobs(const QByteArray &bytes, const QString &source, qint64 base)
{
    TStoredReader reader(bytes, source, base);
    TableName = reader.TakeNameSlot("table name");
    const quint32 scriptLength = reader.TakeUInt32("script length");
    if (scriptLength > 0) {
        const QByteArray script = reader.Take(scriptLength, "script").toByteArray();
        ScriptLines() = SplitLines(DecodeText(script).Text);
    }

    while (!reader.AtEnd()) {
        const QString fieldName = reader.TakeNameSlot("blob field name");
        const quint32 record = reader.TakeUInt32("blob record index");
        const quint32 count = reader.TakeUInt32("blob byte count");
        if (count == 0)
            continue;
        const QByteArray blob = reader.Take(count, "blob bytes").toByteArray();
        TMField *field = FFields.FindField(fieldName);
        if (!field || field->DataType != TMFieldType::mftBlob)
            throw EReadError(u"Stream read error: %1, byte %2: blob for unknown field [%3]"_s
                                 .arg(source).arg(reader.Position()).arg(fieldName));
        if (record >= quint32(field->FValues.Count()))
            throw EReadError(u"Stream read error: %1, byte %2: blob for record %3 of %4"_s
                                 .arg(source).arg(reader.Position()).arg(record).arg(field->FValues.Count()));
        field->SetBlobBytesAt(int(record), blob);
    }
}

void TPelMemoryDataSet::LoadStoredForm(const QByteArray &bytes, const QString &source)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    LoadFromDevice(buffer, source);
}

void TPelMemoryDataSet::SaveToFile(const QString &fileName)
{
    // A new file replaces the old one only once it is whole: a failure at any point leaves
    // the old file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw TFileError(fileName, file.errorString());
    WriteStoredForm(file, fileName);
    if (!file.commit())
        throw TFileError(fileName, file.errorString());
}

void TPelMemoryDataSet::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TFileError(fileName, file.errorString());
    LoadFromDevice(file, fileName);
}

void TPelMemoryDataSet::SaveToStream(QIODevice &stream)
{
    const QByteArray bytes = StoredForm();
    if (stream.write(bytes) != bytes.size())
        throw TStoreError(u"Stream write error: "_s + stream.errorString());
}

void TPelMemoryDataSet::LoadFromStream(QIODevice &stream)
{
    if (stream.isSequential())
        LoadStoredForm(stream.readAll(), u"stream"_s);
    else
        LoadFromDevice(stream, u"stream"_s);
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

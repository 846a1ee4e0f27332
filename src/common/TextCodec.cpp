#include "TextCodec.h"

#include "Gb18030Codec.h"
#include "LargePages.h"

#include <QStringDecoder>
#include <QtEndian>

namespace {

constexpr char Utf8Mark[] = "\xEF\xBB\xBF";
constexpr char Utf16LeMark[] = "\xFF\xFE";
constexpr char Utf16BeMark[] = "\xFE\xFF";

// Advice for the fresh buffer of a large conversion; see LargePages.h.
void AdviseLargeBuffer(const void *data, qsizetype bytes)
{
    if (bytes >= LargePageWorthwhile)
        AdviseLargePages(data, bytes);
}

// The most a conversion can give, so that the buffer is grown once, before converting. The room
// for a whole text is the sum of the room for its pieces (whole characters each).
qsizetype MaxDecodedUnits(qsizetype byteCount, TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Utf8Bom: return byteCount; // as QString::fromUtf8 reckons it
    case TTextEncoding::Utf16LeBom:
    case TTextEncoding::Utf16BeBom: return (byteCount + 1) / 2;
    case TTextEncoding::Ansi: break;
    }
    return MaxGb18030DecodedUnits(byteCount);
}

qsizetype MaxEncodedBytes(qsizetype unitCount, TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Utf8Bom: return 3 * unitCount;
    case TTextEncoding::Utf16LeBom:
    case TTextEncoding::Utf16BeBom: return 2 * unitCount;
    case TTextEncoding::Ansi: break;
    }
    return MaxGb18030EncodedBytes(unitCount);
}

// Room for needed units in all, set up in one piece (and advised) so that appending within it
// never moves what is there.
template <typename TBuffer>
void ReserveRoom(TBuffer &out, qsizetype needed)
{
    if (needed <= out.capacity())
        return;
    out.reserve(needed);
    AdviseLargeBuffer(out.constData() + out.size(), (out.capacity() - out.size()) * qsizetype(sizeof(*out.constData())));
}

// Makes room for extra more units at the end of out and returns where they start; the caller
// cuts out back to what it wrote (which keeps the capacity). Growing at least twofold keeps a
// text appended in many pieces linear in its length; a caller that knows the whole size and
// reserves it first saves the copies and the fresh memory of growing.
template <typename TBuffer>
auto *GrowForAppend(TBuffer &out, qsizetype extra)
{
    const qsizetype old = out.size();
    const qsizetype needed = old + extra;
    if (needed > out.capacity()) {
        // Memory that realloc moves loses its large pages again, at more cost than they saved,
        // so only a buffer that starts here is advised.
        const bool fresh = out.capacity() == 0;
        out.reserve(qMax(needed, 2 * out.capacity()));
        if (fresh)
            AdviseLargeBuffer(out.constData(), out.capacity() * qsizetype(sizeof(*out.constData())));
    }
    out.resize(needed);
    return out.data() + old;
}

char16_t *DecodeUtf16(QByteArrayView bytes, char16_t *out, bool bigEndian)
{
    const qsizetype units = bytes.size() / 2;
    const uchar *data = reinterpret_cast<const uchar *>(bytes.data());
    if (bigEndian)
        qFromBigEndian<quint16>(data, units, out);
    else
        qFromLittleEndian<quint16>(data, units, out);
    out += units;
    // An odd trailing byte is half a unit: it cannot be a character.
    if (bytes.size() % 2 != 0)
        *out++ = QChar::ReplacementCharacter;
    return out;
}

char *EncodeUtf16(QStringView text, char *out, bool bigEndian)
{
    if (bigEndian)
        qToBigEndian<quint16>(text.utf16(), text.size(), out);
    else
        qToLittleEndian<quint16>(text.utf16(), text.size(), out);
    return out + 2 * text.size();
}

// A U+FEFF at the start of a piece is a character like any other; QString::fromUtf8 would drop
// it (and so lose it from a text that starts with one, after the file's own mark).
char16_t *DecodeUtf8(QByteArrayView bytes, char16_t *out)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return reinterpret_cast<char16_t *>(decoder.appendToBuffer(reinterpret_cast<QChar *>(out), bytes));
}

// As QString::toUtf8 writes it, a lone surrogate as '?' (Qt's converter object would write
// U+FFFD instead, and stored files have always had '?').
char *EncodeUtf8(QStringView text, char *out)
{
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p < end) {
        const qsizetype ascii = CopyAsciiUnits(p, end, out);
        p += ascii;
        out += ascii;
        if (p == end)
            break;
        const char32_t unit = *p++;
        if (unit < 0x800) {
            *out++ = char(0xC0 | unit >> 6);
            *out++ = char(0x80 | (unit & 0x3F));
        } else if (!QChar::isSurrogate(unit)) {
            *out++ = char(0xE0 | unit >> 12);
            *out++ = char(0x80 | (unit >> 6 & 0x3F));
            *out++ = char(0x80 | (unit & 0x3F));
        } else if (QChar::isHighSurrogate(unit) && p < end && QChar::isLowSurrogate(*p)) {
            const char32_t codePoint = QChar::surrogateToUcs4(char16_t(unit), *p++);
            *out++ = char(0xF0 | codePoint >> 18);
            *out++ = char(0x80 | (codePoint >> 12 & 0x3F));
            *out++ = char(0x80 | (codePoint >> 6 & 0x3F));
            *out++ = char(0x80 | (codePoint & 0x3F));
        } else {
            *out++ = '?';
        }
    }
    return out;
}

} // namespace

QByteArrayView EncodingMark(TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Utf8Bom: return QByteArrayView(Utf8Mark, 3);
    case TTextEncoding::Utf16LeBom: return QByteArrayView(Utf16LeMark, 2);
    case TTextEncoding::Utf16BeBom: return QByteArrayView(Utf16BeMark, 2);
    case TTextEncoding::Ansi: break;
    }
    return QByteArrayView();
}

TTextEncoding DetectEncoding(QByteArrayView bytes, qsizetype *markSize)
{
    // UTF-8 first: its mark cannot be mistaken for another, and the two UTF-16 marks differ.
    for (const TTextEncoding encoding : {TTextEncoding::Utf8Bom, TTextEncoding::Utf16LeBom, TTextEncoding::Utf16BeBom}) {
        const QByteArrayView mark = EncodingMark(encoding);
        if (bytes.startsWith(mark)) {
            if (markSize)
                *markSize = mark.size();
            return encoding;
        }
    }
    if (markSize)
        *markSize = 0;
    return TTextEncoding::Ansi;
}

void ReserveDecoded(QString &out, qsizetype byteCount, TTextEncoding encoding)
{
    ReserveRoom(out, out.size() + MaxDecodedUnits(byteCount, encoding));
}

void ReserveEncoded(QByteArray &out, qsizetype unitCount, TTextEncoding encoding)
{
    ReserveRoom(out, out.size() + MaxEncodedBytes(unitCount, encoding));
}

void AppendEncoded(QByteArray &out, QStringView text, TTextEncoding encoding)
{
    if (text.isEmpty())
        return;   // an empty view may have no data pointer at all
    const qsizetype old = out.size();
    char *const start = GrowForAppend(out, MaxEncodedBytes(text.size(), encoding));
    char *end = nullptr;
    switch (encoding) {
    case TTextEncoding::Utf8Bom: end = EncodeUtf8(text, start); break;
    case TTextEncoding::Utf16LeBom: end = EncodeUtf16(text, start, false); break;
    case TTextEncoding::Utf16BeBom: end = EncodeUtf16(text, start, true); break;
    case TTextEncoding::Ansi: end = EncodeGb18030(text, start); break;
    }
    out.resize(old + (end - start));
}

void AppendDecoded(QString &out, QByteArrayView bytes, TTextEncoding encoding)
{
    if (bytes.isEmpty())
        return;   // an empty view may have no data pointer at all
    const qsizetype old = out.size();
    char16_t *const start = reinterpret_cast<char16_t *>(GrowForAppend(out, MaxDecodedUnits(bytes.size(), encoding)));
    char16_t *end = nullptr;
    switch (encoding) {
    case TTextEncoding::Utf8Bom: end = DecodeUtf8(bytes, start); break;
    case TTextEncoding::Utf16LeBom: end = DecodeUtf16(bytes, start, false); break;
    case TTextEncoding::Utf16BeBom: end = DecodeUtf16(bytes, start, true); break;
    case TTextEncoding::Ansi: end = DecodeGb18030(bytes, start); break;
    }
    out.resize(old + (end - start));
}

TDecodedText DecodeText(const QByteArray &bytes)
{
    qsizetype markSize = 0;
    TDecodedText decoded;
    decoded.Encoding = DetectEncoding(bytes, &markSize);
    AppendDecoded(decoded.Text, QByteArrayView(bytes).sliced(markSize), decoded.Encoding);
    // Appending leaves room for the worst case; a text kept whole should not carry it around.
    decoded.Text.squeeze();
    return decoded;
}

QString DecodeFileText(QByteArrayView bytes)
{
    qsizetype markSize = 0;
    const TTextEncoding marked = DetectEncoding(bytes, &markSize);
    QString text;
    if (marked == TTextEncoding::Ansi) {
        // Stateless: a sequence cut short at the end counts as invalid, not as pending.
        // Decoded into an advised buffer: a page of many megabytes otherwise pays a first touch
        // per 4 KiB of the text it becomes.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        if (!bytes.isEmpty()) {
            QChar *const start = GrowForAppend(text, bytes.size());
            text.truncate(utf8.appendToBuffer(start, bytes) - start);
        }
        if (!utf8.hasError())
            return text;
        text.clear();
    }
    AppendDecoded(text, bytes.sliced(markSize), marked);
    text.squeeze();
    return text;
}

QByteArray EncodeText(const QString &text, TTextEncoding encoding)
{
    const QByteArrayView mark = EncodingMark(encoding);
    QByteArray bytes;
    ReserveRoom(bytes, mark.size() + MaxEncodedBytes(text.size(), encoding));
    bytes.append(mark);
    AppendEncoded(bytes, text, encoding);
    bytes.squeeze();
    return bytes;
}

QByteArray ToAnsi(const QString &text)
{
    QByteArray bytes;
    AppendEncoded(bytes, text, TTextEncoding::Ansi);
    bytes.squeeze();
    return bytes;
}

QString FromAnsi(const QByteArray &bytes)
{
    QString text;
    AppendDecoded(text, bytes, TTextEncoding::Ansi);
    text.squeeze();
    return text;
}

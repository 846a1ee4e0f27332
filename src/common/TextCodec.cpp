#include "TextCodec.h"

#include "Gb18030Codec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

namespace {

constexpr char Utf8Mark[] = "\xEF\xBB\xBF";
constexpr char Utf16LeMark[] = "\xFF\xFE";
constexpr char Utf16BeMark[] = "\xFE\xFF";

// Makes room for extra more units at the end of out and returns where they start; the caller
// cuts out back to what it wrote (which keeps the capacity). Growing at least twofold keeps a
// text appended in many pieces linear in its length.
template <typename TBuffer>
auto *GrowForAppend(TBuffer &out, qsizetype extra)
{
    const qsizetype old = out.size();
    const qsizetype needed = old + extra;
    if (needed > out.capacity())
        out.reserve(qMax(needed, 2 * out.capacity()));
    out.resize(needed);
    return out.data() + old;
}

void AppendGb18030Decoded(QString &out, QByteArrayView bytes)
{
    const qsizetype old = out.size();
    char16_t *start = reinterpret_cast<char16_t *>(GrowForAppend(out, MaxGb18030DecodedUnits(bytes.size())));
    out.resize(old + (DecodeGb18030(bytes, start) - start));
}

void AppendGb18030Encoded(QByteArray &out, QStringView text)
{
    const qsizetype old = out.size();
    char *start = GrowForAppend(out, MaxGb18030EncodedBytes(text.size()));
    out.resize(old + (EncodeGb18030(text, start) - start));
}

void AppendUtf16Decoded(QString &out, QByteArrayView bytes, bool bigEndian)
{
    const qsizetype units = bytes.size() / 2;
    // An odd trailing byte is half a unit: it cannot be a character.
    const bool halfUnit = bytes.size() % 2 != 0;
    char16_t *target = reinterpret_cast<char16_t *>(GrowForAppend(out, units + (halfUnit ? 1 : 0)));
    const uchar *data = reinterpret_cast<const uchar *>(bytes.data());
    if (bigEndian)
        qFromBigEndian<quint16>(data, units, target);
    else
        qFromLittleEndian<quint16>(data, units, target);
    if (halfUnit)
        target[units] = QChar::ReplacementCharacter;
}

void AppendUtf16Encoded(QByteArray &out, QStringView text, bool bigEndian)
{
    char *target = GrowForAppend(out, text.size() * 2);
    if (bigEndian)
        qToBigEndian<quint16>(text.utf16(), text.size(), target);
    else
        qToLittleEndian<quint16>(text.utf16(), text.size(), target);
}

// Qt's converters; a mark inside the text is a character (U+FEFF), not something to drop.
void AppendUtf8Decoded(QString &out, QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const qsizetype old = out.size();
    QChar *start = GrowForAppend(out, decoder.requiredSpace(bytes.size()));
    out.resize(old + (decoder.appendToBuffer(start, bytes) - start));
}

void AppendUtf8Encoded(QByteArray &out, QStringView text)
{
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const qsizetype old = out.size();
    char *start = GrowForAppend(out, encoder.requiredSpace(text.size()));
    out.resize(old + (encoder.appendToBuffer(start, text) - start));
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

void AppendEncoded(QByteArray &out, QStringView text, TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Utf8Bom: AppendUtf8Encoded(out, text); return;
    case TTextEncoding::Utf16LeBom: AppendUtf16Encoded(out, text, false); return;
    case TTextEncoding::Utf16BeBom: AppendUtf16Encoded(out, text, true); return;
    case TTextEncoding::Ansi: break;
    }
    AppendGb18030Encoded(out, text);
}

void AppendDecoded(QString &out, QByteArrayView bytes, TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Utf8Bom: AppendUtf8Decoded(out, bytes); return;
    case TTextEncoding::Utf16LeBom: AppendUtf16Decoded(out, bytes, false); return;
    case TTextEncoding::Utf16BeBom: AppendUtf16Decoded(out, bytes, true); return;
    case TTextEncoding::Ansi: break;
    }
    AppendGb18030Decoded(out, bytes);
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

QByteArray EncodeText(const QString &text, TTextEncoding encoding)
{
    QByteArray bytes = EncodingMark(encoding).toByteArray();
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

#include "TextCodec.h"

#include <QSysInfo>
#include <QtEndian>

#include <cerrno>
#include <iconv.h>

namespace {

constexpr char Utf8Mark[] = "\xEF\xBB\xBF";
constexpr char Utf16LeMark[] = "\xFF\xFE";
constexpr char Utf16BeMark[] = "\xFE\xFF";

const char *NativeUtf16()
{
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
}

// One conversion descriptor per direction and thread: opening one costs far more than a
// short conversion, and a descriptor carries shift state, so it must not be shared.
class TIconv
{
public:
    TIconv(const char *to, const char *from) : FHandle(iconv_open(to, from)) {}
    ~TIconv()
    {
        if (FHandle != reinterpret_cast<iconv_t>(-1))
            iconv_close(FHandle);
    }
    TIconv(const TIconv &) = delete;
    TIconv &operator=(const TIconv &) = delete;
    bool IsValid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Handle() const { return FHandle; }

private:
    iconv_t FHandle;
};

bool IsAscii(const char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    return true;
}

QString Gb18030ToString(const QByteArray &bytes, qsizetype offset)
{
    const char *data = bytes.constData() + offset;
    const qsizetype size = bytes.size() - offset;
    if (IsAscii(data, size))
        return QString::fromLatin1(data, size);

    thread_local TIconv decoder(NativeUtf16(), "GB18030");
    if (!decoder.IsValid())
        return QString::fromLatin1(data, size);
    iconv(decoder.Handle(), nullptr, nullptr, nullptr, nullptr);

    // A GB18030 character of n bytes never gives more than n UTF-16 units.
    QString result(size, Qt::Uninitialized);
    char *in = const_cast<char *>(data);
    size_t inLeft = static_cast<size_t>(size);
    char *out = reinterpret_cast<char *>(result.data());
    size_t outLeft = static_cast<size_t>(size) * sizeof(char16_t);
    while (inLeft > 0) {
        if (iconv(decoder.Handle(), &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            break; // cannot happen given the bound above; stop rather than overrun
        // EILSEQ or EINVAL (a cut-short character at the end): one replacement, skip one byte.
        if (outLeft < sizeof(char16_t))
            break;
        const char16_t replacement = QChar::ReplacementCharacter;
        memcpy(out, &replacement, sizeof replacement);
        out += sizeof replacement;
        outLeft -= sizeof replacement;
        ++in;
        --inLeft;
        iconv(decoder.Handle(), nullptr, nullptr, nullptr, nullptr);
    }
    result.truncate(static_cast<qsizetype>(reinterpret_cast<const QChar *>(out) - result.constData()));
    return result;
}

QByteArray StringToGb18030(const QString &text)
{
    bool ascii = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.toLatin1();

    thread_local TIconv encoder("GB18030", NativeUtf16());
    if (!encoder.IsValid())
        return text.toUtf8();
    iconv(encoder.Handle(), nullptr, nullptr, nullptr, nullptr);

    // At most four bytes per UTF-16 unit (a four-byte GB18030 sequence is one BMP unit or
    // a surrogate pair).
    QByteArray result(text.size() * 4, Qt::Uninitialized);
    char *in = reinterpret_cast<char *>(const_cast<QChar *>(text.constData()));
    size_t inLeft = static_cast<size_t>(text.size()) * sizeof(char16_t);
    char *out = result.data();
    size_t outLeft = static_cast<size_t>(result.size());
    while (inLeft > 0) {
        if (iconv(encoder.Handle(), &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG || outLeft == 0)
            break;
        // A lone surrogate has no encoding: write '?' in its place.
        *out++ = '?';
        --outLeft;
        in += sizeof(char16_t);
        inLeft -= inLeft >= sizeof(char16_t) ? sizeof(char16_t) : inLeft;
        iconv(encoder.Handle(), nullptr, nullptr, nullptr, nullptr);
    }
    result.truncate(out - result.constData());
    return result;
}

QString Utf16ToString(const QByteArray &bytes, qsizetype offset, bool bigEndian)
{
    const qsizetype units = (bytes.size() - offset) / 2;
    QString result(units, Qt::Uninitialized);
    const uchar *data = reinterpret_cast<const uchar *>(bytes.constData() + offset);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    for (qsizetype i = 0; i < units; ++i)
        out[i] = bigEndian ? qFromBigEndian<quint16>(data + 2 * i) : qFromLittleEndian<quint16>(data + 2 * i);
    // An odd trailing byte is half a unit: it cannot be a character.
    if ((bytes.size() - offset) % 2)
        result.append(QChar(QChar::ReplacementCharacter));
    return result;
}

QByteArray StringToUtf16(const QString &text, bool bigEndian)
{
    QByteArray result(text.size() * 2, Qt::Uninitialized);
    uchar *out = reinterpret_cast<uchar *>(result.data());
    const char16_t *data = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (bigEndian)
            qToBigEndian<quint16>(data[i], out + 2 * i);
        else
            qToLittleEndian<quint16>(data[i], out + 2 * i);
    }
    return result;
}

} // namespace

TDecodedText DecodeText(const QByteArray &bytes)
{
    if (bytes.startsWith(Utf8Mark))
        return {QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3), TTextEncoding::Utf8Bom};
    if (bytes.startsWith(Utf16LeMark))
        return {Utf16ToString(bytes, 2, false), TTextEncoding::Utf16LeBom};
    if (bytes.startsWith(Utf16BeMark))
        return {Utf16ToString(bytes, 2, true), TTextEncoding::Utf16BeBom};
    return {Gb18030ToString(bytes, 0), TTextEncoding::Ansi};
}

QByteArray EncodeText(const QString &text, TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Utf8Bom: return QByteArray(Utf8Mark) + text.toUtf8();
    case TTextEncoding::Utf16LeBom: return QByteArray(Utf16LeMark) + StringToUtf16(text, false);
    case TTextEncoding::Utf16BeBom: return QByteArray(Utf16BeMark) + StringToUtf16(text, true);
    case TTextEncoding::Ansi: break;
    }
    return StringToGb18030(text);
}

QByteArray ToAnsi(const QString &text)
{
    return StringToGb18030(text);
}

QString FromAnsi(const QByteArray &bytes)
{
    return Gb18030ToString(bytes, 0);
}

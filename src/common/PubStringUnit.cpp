/*
 * Trims Delphi-style and converts between text and two-digit hexadecimal, keeping only the low
 * byte of each character.
 */
#include "PubStringUnit.h"

namespace {

// The part of text that DelphiTrim keeps.
QStringView TrimmedPart(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].unicode() <= u' ')
        ++start;
    while (end > start && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(start, end - start);
}

} // namespace

QString DelphiTrim(QStringView text)
{
    return TrimmedPart(text).toString();
}

void DelphiTrimInPlace(QString &text)
{
    const QStringView kept = TrimmedPart(text);
    // The kept part is a view into text, so its distance from text's start is the count of leading
    // characters cut.
    const qsizetype start = kept.utf16() - QStringView(text).utf16();
    // Truncating first keeps the end index valid; for example "  ab " gives start 2, truncates to
    // "  ab", then removes two to leave "ab".
    text.truncate(start + kept.size());
    text.remove(0, start);
}

QString PubString::FillChar(const QString &text, const QString &sub, int len)
{
    QString result = text;
    // For example FillChar("7", "0", 3) gives "007"; a sub longer than one character is still
    // prepended once per missing character.
    for (qsizetype i = text.size(); i < len; ++i)
        result.prepend(sub);
    return result;
}

QString PubString::StrToHexStr(const QString &text)
{
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    QString result;
    result.reserve(text.size() * 2);
    for (const QChar c : text) {
        // Higher bytes are dropped: U+0141 and "A" both become "41".
        const unsigned low = c.unicode() & 0xFFu;
        result.append(QChar(Digits[low >> 4]));
        result.append(QChar(Digits[low & 0xFu]));
    }
    return result;
}

namespace {

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

QString PubString::HexStrToStr(const QString &text)
{
    QString result;
    result.reserve(text.size() / 2);
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            throw EConvertError(u"'$" + text.mid(i, 2) + u"' is not a valid integer value");
        result.append(QChar(char16_t(high * 16 + low)));
    }
    return result;
}

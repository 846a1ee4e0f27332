/*
 * Decodes one HTML character reference at a given position. Numeric references are read digit by
 * digit and pass through AppendCodePoint, which replaces code points that name no character and
 * remaps the 128 to 159 range. Named references are found by binary search in HtmlEntities. In
 * either case nothing is appended unless the reference ends with ";".
 */
#include "CharacterReferences.h"

#include "HtmlEntityTable.h"

#include <algorithm>

namespace {

// Characters 128 to 159 of windows-1252, which a numeric reference in that range stands for.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D,
    0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0x009D, 0x017E, 0x0178};

// The longest name of the table (a reference is never longer than this, with "&" and ";").
constexpr qsizetype LongestName = 32;

bool IsAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

void AppendCodePoint(QString &out, char32_t code)
{
    // Zero, values past U+10FFFF and surrogate values all become U+FFFD.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    else if (code >= 0x80 && code <= 0x9F)
        code = Windows1252High[code - 0x80];
    // This check runs after the remapping, so it applies to the final code.
    if (code == 0xA0)
        code = u' ';
    const char32_t one[1] = {code};
    out += QString::fromUcs4(one, 1);
}

} // namespace

qsizetype DecodeReferenceAt(QStringView text, qsizetype at, QString &out)
{
    qsizetype i = at + 1;
    if (i < text.size() && text[i] == u'#') {
        ++i;
        const bool hex = i < text.size() && (text[i] == u'x' || text[i] == u'X');
        if (hex)
            ++i;
        const qsizetype digits = i;
        char32_t code = 0;
        bool tooLarge = false;
        for (; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            int value = -1;
            if (u >= u'0' && u <= u'9')
                value = u - u'0';
            else if (hex && u >= u'a' && u <= u'f')
                value = u - u'a' + 10;
            else if (hex && u >= u'A' && u <= u'F')
                value = u - u'A' + 10;
            if (value < 0)
                break;
            code = code * (hex ? 16 : 10) + char32_t(value);
            // Past the Unicode range the value is pinned at 0x110000, so a long digit run cannot
            // overflow char32_t. The remaining digits are still consumed, and the reference ends
            // as U+FFFD.
            if (code > 0x10FFFF) {
                tooLarge = true;
                code = 0x110000;
            }
        }
        // No digits ("&#;", "&#x;"), the end of the text or a missing ";" each mean no reference.
        // Example: for "&#39;" at 0, the digits end at 4, text[4] is ";", and 5 is returned.
        if (i == digits || i >= text.size() || text[i] != u';')
            return 0;
        AppendCodePoint(out, tooLarge ? char32_t(0x110000) : code);
        return i + 1 - at;
    }
    // At most LongestName letters or digits are scanned; a longer name finds no ";" where the scan
    // stops and is rejected.
    while (i < text.size() && i - at <= LongestName && IsAsciiAlnum(text[i]))
        ++i;
    if (i == at + 1 || i >= text.size() || text[i] != u';')
        return 0;
    const QStringView name = text.mid(at + 1, i - at - 1);
    const THtmlEntity *end = HtmlEntities + HtmlEntityCount;
    // The search needs HtmlEntities sorted by Name in QStringView order; names match with their
    // letter case.
    const THtmlEntity *found = std::lower_bound(HtmlEntities, end, name,
                                                [](const THtmlEntity &e, QStringView n) { return e.Name < n; });
    if (found == end || found->Name != name)
        return 0;
    // The entity text is read up to its first zero unit.
    for (char16_t unit : found->Text) {
        if (unit == 0)
            break;
        out += QChar(unit == 0xA0 ? char16_t(u' ') : unit);
    }
    return i + 1 - at;
}


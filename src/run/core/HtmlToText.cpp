#include "HtmlToText.h"

#include "PubStringUnit.h"

using namespace Qt::StringLiterals;

namespace {

// Only A to Z change, so every position of the copy is the same position of the original.
QString AsciiLower(const QString &text)
{
    QString lower(text.size(), Qt::Uninitialized);
    const char16_t *from = reinterpret_cast<const char16_t *>(text.utf16());
    char16_t *to = reinterpret_cast<char16_t *>(lower.data());
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char16_t c = from[i];
        to[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    }
    return lower;
}

bool IsBlank(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() > 32)
            return false;
    return true;
}

constexpr qsizetype RepeatAllowance = qsizetype(1) << 20;

// Removes the blocks from m1 to m2 of text; find is the text the markers are looked for in
// (text itself, or a copy of the same length in lower case).
QString RemoveBlocks(const QString &text, const QString &find, QStringView m1, QStringView m2)
{
    qsizetype start1 = find.indexOf(m1);
    if (start1 < 0)
        return text;
    const qsizetype budget = 2 * text.size() + RepeatAllowance;
    QString out;
    out.reserve(text.size());
    qsizetype rest = 0;
    while (start1 >= 0) {
        qsizetype end2 = find.indexOf(m2, rest);
        if (end2 < 0)
            break;
        if (end2 < start1 && out.size() + (start1 - rest) > budget) {
            end2 = find.indexOf(m2, start1);
            if (end2 < 0)
                break;
        }
        out.append(QStringView(text).mid(rest, start1 - rest));
        rest = end2 + m2.size();
        // The earlier match of m1 is still the first one in the remaining text when the
        // remaining text starts before it.
        if (start1 < rest)
            start1 = find.indexOf(m1, rest);
    }
    const QStringView tail = QStringView(text).mid(rest);
    if (!IsBlank(tail))
        out.append(tail);
    return out;
}

QString RemoveBlocksIgnoringCase(const QString &text, QStringView m1, QStringView m2)
{
    return RemoveBlocks(text, AsciiLower(text), m1, m2);
}

} // namespace

QString HtmlToText(const QString &text)
{
    QString r = text;
    const qsizetype body = AsciiLower(r).indexOf(u"<body");
    if (body > 0)
        r = r.mid(body);
    r = RemoveBlocksIgnoringCase(r, u"<script", u"</script>");
    r = RemoveBlocksIgnoringCase(r, u"<style", u"</style>");
    r = RemoveBlocks(r, r, u"<", u">");
    r.replace(u"\r\n"_s, QString());
    r.replace(u"&nbsp;"_s, u" "_s);
    r.replace(u"&amp;"_s, u"&"_s);
    r.replace(u"&lt;"_s, u"<"_s);
    r.replace(u"&gt;"_s, u">"_s);
    r.replace(u"&quot;"_s, u"\""_s);
    r.replace(u"&qpos;"_s, u"'"_s);
    r = DelphiTrim(r);
    r.replace(u"&nbsp;"_s, u" "_s, Qt::CaseInsensitive);
    return r;
}

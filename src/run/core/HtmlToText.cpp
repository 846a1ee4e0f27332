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

// QString::replace moves the rest of the text for every few matches when the lengths
// differ, which makes a long value with many entities cost the square of its length.
void ReplaceAll(QString &text, QStringView from, QStringView to, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    qsizetype at = text.indexOf(from, 0, cs);
    if (at < 0)
        return;
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    while (at >= 0) {
        out.append(QStringView(text).mid(done, at - done));
        out.append(to);
        done = at + from.size();
        at = text.indexOf(from, done, cs);
    }
    out.append(QStringView(text).mid(done));
    text = std::move(out);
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

} // namespace

QString HtmlToText(const QString &text)
{
    QString r = text;
    // Most values hold no markup or no entity at all: each step runs only when its marker can
    // be there, which gives the same text.
    if (r.contains(u'<')) {
        QString lower = AsciiLower(r);
        const qsizetype body = lower.indexOf(u"<body");
        if (body > 0) {
            r = r.mid(body);
            lower = lower.mid(body);
        }
        if (lower.contains(u"<script")) {
            r = RemoveBlocks(r, lower, u"<script", u"</script>");
            lower = AsciiLower(r);
        }
        if (lower.contains(u"<style"))
            r = RemoveBlocks(r, lower, u"<style", u"</style>");
        r = RemoveBlocks(r, r, u"<", u">");
    }
    ReplaceAll(r, u"\r\n", u"");
    const bool entities = r.contains(u'&');
    if (entities) {
        ReplaceAll(r, u"&nbsp;", u" ");
        ReplaceAll(r, u"&amp;", u"&");
        ReplaceAll(r, u"&lt;", u"<");
        ReplaceAll(r, u"&gt;", u">");
        ReplaceAll(r, u"&quot;", u"\"");
        ReplaceAll(r, u"&qpos;", u"'");
    }
    r = DelphiTrim(r);
    if (entities)
        ReplaceAll(r, u"&nbsp;", u" ", Qt::CaseInsensitive);
    return r;
}

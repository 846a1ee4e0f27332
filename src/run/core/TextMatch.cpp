#include "TextMatch.h"

namespace {

bool IsBreakChar(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// The length of the line break at text[i]: 2 for CR LF, 1 for LF or a lone CR, 0 for none.
qsizetype BreakAt(QStringView text, qsizetype i)
{
    if (i >= text.size())
        return 0;
    if (text[i] == u'\r')
        return i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
    return text[i] == u'\n' ? 1 : 0;
}

// The length of text that needle covers from at, or -1 when it does not match there.
qsizetype MatchAt(QStringView text, qsizetype at, QStringView needle)
{
    qsizetype i = at;
    qsizetype j = 0;
    while (j < needle.size()) {
        if (const qsizetype b = BreakAt(needle, j)) {
            const qsizetype t = BreakAt(text, i);
            if (t == 0)
                return -1;
            i += t;
            j += b;
            continue;
        }
        if (i >= text.size() || text[i] != needle[j])
            return -1;
        ++i;
        ++j;
    }
    return i - at;
}

} // namespace

TTextMatch FindText(QStringView text, QStringView needle, qsizetype from)
{
    if (needle.isEmpty() || from > text.size())
        return {};
    qsizetype firstBreak = 0;
    while (firstBreak < needle.size() && !IsBreakChar(needle[firstBreak]))
        ++firstBreak;
    if (firstBreak == needle.size()) {
        const qsizetype at = text.indexOf(needle, from);
        return at < 0 ? TTextMatch{} : TTextMatch{at, needle.size()};
    }
    if (firstBreak > 0) {
        const QStringView head = needle.left(firstBreak);
        for (qsizetype at = text.indexOf(head, from); at >= 0; at = text.indexOf(head, at + 1))
            if (const qsizetype length = MatchAt(text, at, needle); length >= 0)
                return {at, length};
        return {};
    }
    // The needle begins with a line break: try every line break of the text, but never the
    // LF of a CR LF, which the CR before it has already stood for.
    for (qsizetype at = from; at < text.size(); ++at) {
        if (!IsBreakChar(text[at]) || (text[at] == u'\n' && at > from && text[at - 1] == u'\r'))
            continue;
        if (const qsizetype length = MatchAt(text, at, needle); length >= 0)
            return {at, length};
    }
    return {};
}

#include "HtmlToText.h"

#include "CharacterReferences.h"
#include "LargePages.h"
#include "PubStringUnit.h"

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

enum class TMatch { Exact, IgnoreAsciiCase };

char16_t AsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// Whether needle is at text[at]. With IgnoreAsciiCase the letters A to Z also match their
// lower-case forms (needle is in lower case) and no other character is folded, so "<ſcript"
// is no script tag.
bool IsAt(QStringView text, qsizetype at, QStringView needle, TMatch match)
{
    if (at + needle.size() > text.size())
        return false;
    for (qsizetype k = 0; k < needle.size(); ++k) {
        const char16_t c = text[at + k].unicode();
        if ((match == TMatch::Exact ? c : AsciiLower(c)) != needle[k].unicode())
            return false;
    }
    return true;
}

// The first place of needle in text from from on, matched as IsAt matches. Every needle
// starts with a character that is not a letter, so the fast search for that character finds
// every candidate.
qsizetype Find(QStringView text, QStringView needle, qsizetype from, TMatch match)
{
    const QChar first = needle.front();
    for (qsizetype at = text.indexOf(first, from); at >= 0; at = text.indexOf(first, at + 1))
        if (IsAt(text, at, needle, match))
            return at;
    return -1;
}

// The tag names the cleaning steps ask about, all found in one look at every "<" instead of
// one look per name: tags are the most common characters of a fragment.
struct TTagNames
{
    qsizetype Body = -1;         // the first "<body"
    qsizetype LastScript = -1;   // the last "<script"
    qsizetype LastStyle = -1;    // the last "<style"
};

TTagNames FindTagNames(QStringView text)
{
    TTagNames found;
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        if (found.Body < 0 && IsAt(text, at, u"<body", TMatch::IgnoreAsciiCase))
            found.Body = at;
        else if (IsAt(text, at, u"<script", TMatch::IgnoreAsciiCase))
            found.LastScript = at;
        else if (IsAt(text, at, u"<style", TMatch::IgnoreAsciiCase))
            found.LastStyle = at;
    }
    return found;
}

bool IsBlank(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() > 32)
            return false;
    return true;
}

// Replaces every from, found left to right without overlapping, by to, in place: to is
// never longer than from, so the text only moves towards its start and a long value with
// many matches costs one pass and no new memory.
void ReplaceAll(QString &text, QStringView from, QStringView to)
{
    Q_ASSERT(to.size() <= from.size());
    const char16_t first = from.front().unicode();
    auto find = [&](qsizetype pos) {
        const QStringView view(text);
        for (qsizetype at = view.indexOf(QChar(first), pos); at >= 0 && at + from.size() <= view.size();
             at = view.indexOf(QChar(first), at + 1))
            if (view.mid(at, from.size()) == from)
                return at;
        return qsizetype(-1);
    };
    qsizetype at = find(0);
    if (at < 0)
        return;
    char16_t *data = reinterpret_cast<char16_t *>(text.data());
    qsizetype read = at;
    qsizetype write = at;
    while (at >= 0) {
        std::memmove(data + write, data + read, size_t(at - read) * sizeof(char16_t));
        write += at - read;
        std::memcpy(data + write, to.utf16(), size_t(to.size()) * sizeof(char16_t));
        write += to.size();
        read = at + from.size();
        at = find(read);
    }
    std::memmove(data + write, data + read, size_t(text.size() - read) * sizeof(char16_t));
    text.truncate(write + (text.size() - read));
}

struct TEntity
{
    QStringView Name;   // without its "&"
    char16_t Char;
};

// The entities replaced after "&amp;": the "&" that replacing "&amp;" leaves can start one
// of these, but neither "&nbsp;" (replaced before) nor "&amp;" (not looked at again).
constexpr TEntity EntitiesAfterAmp[] = {{u"lt;", u'<'}, {u"gt;", u'>'}, {u"quot;", u'"'}, {u"qpos;", u'\''}};

// Whether text starts with prefix; written out because this runs for every "&" of every
// value, where QStringView::startsWith costs several times the comparison itself.
bool StartsWith(QStringView text, QStringView prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin());
}

// The length of the entity name of EntitiesAfterAmp that text starts with, 0 for none; its
// character goes to c.
qsizetype EntityAfterAmp(QStringView text, char16_t &c)
{
    for (const TEntity &entity : EntitiesAfterAmp)
        if (StartsWith(text, entity.Name)) {
            c = entity.Char;
            return entity.Name.size();
        }
    return 0;
}

// Stands, until the last step, for an "&" that replacing "&amp;" left: the page showed that
// "&" as text, so it starts no character reference (it may still start "&nbsp;").
constexpr char16_t LeftAmp = 0xFFFF;

// Replaces "&nbsp;", "&amp;", "&lt;", "&gt;", "&quot;" and "&qpos;" in place, giving what
// replacing them one after the other in that order gives, in one pass instead of six. Every
// entity starts with "&" and holds no other, so each "&" decides alone: "&nbsp;" and "&amp;"
// as written, and after "&amp;" the "&" it leaves can still start one of the later four; when
// it does not, it is written as leftAmp.
void ReplaceEntities(QString &text, char16_t leftAmp)
{
    qsizetype at = text.indexOf(u'&');
    if (at < 0)
        return;
    char16_t *data = reinterpret_cast<char16_t *>(text.data());
    const QStringView view(data, text.size());   // read ahead of where the result is written
    qsizetype read = at;
    qsizetype write = at;
    while (at >= 0) {
        std::memmove(data + write, data + read, size_t(at - read) * sizeof(char16_t));
        write += at - read;
        const QStringView rest = view.mid(at);
        char16_t c = u'&';
        qsizetype used = 1;
        if (StartsWith(rest, u"&nbsp;")) {
            c = u' ';
            used = 6;
        } else if (StartsWith(rest, u"&amp;")) {
            used = 5 + EntityAfterAmp(rest.mid(5), c);
            if (c == u'&')
                c = leftAmp;
        } else {
            used += EntityAfterAmp(rest.mid(1), c);
        }
        data[write++] = c;
        read = at + used;
        at = view.indexOf(u'&', read);
    }
    std::memmove(data + write, data + read, size_t(view.size() - read) * sizeof(char16_t));
    text.truncate(write + (view.size() - read));
}

// The last step: every "&nbsp;" becomes a blank, its letters matched ignoring case as
// QString::indexOf matches them (an "&" left from "&amp;" can start one too); then every
// character reference that an "&" of the page starts is decoded.
void FinishEntities(QString &text, char16_t leftAmp)
{
    const QStringView view(text);
    QString out;
    qsizetype copied = 0;
    bool changed = false;
    for (qsizetype at = 0; at < view.size(); ++at) {
        const char16_t c = view[at].unicode();
        if (c != u'&' && c != leftAmp)
            continue;
        out += view.mid(copied, at - copied);
        changed = true;
        if (view.mid(at + 1, 5).compare(u"nbsp;", Qt::CaseInsensitive) == 0 && at + 6 <= view.size()) {
            out += u' ';
            copied = at + 6;
        } else if (const qsizetype used = c == u'&' ? DecodeReferenceAt(view, at, out) : 0; used > 0) {
            copied = at + used;
        } else {
            out += u'&';
            copied = at + 1;
        }
        at = copied - 1;
    }
    if (!changed)
        return;
    out += view.mid(copied);
    text = std::move(out);
}

constexpr qsizetype RepeatAllowance = qsizetype(1) << 20;

// Room for units characters in out; a buffer of many megabytes gets large pages (see
// LargePages.h), which a very long value with repeated text otherwise loses most of its
// time to.
void Reserve(QString &out, qsizetype units)
{
    out.reserve(units);
    if (units * qsizetype(sizeof(char16_t)) >= LargePageWorthwhile)
        AdviseLargePages(out.constData(), units * qsizetype(sizeof(char16_t)));
}

// Removes the blocks from m1 to m2 of text, the markers found as match says.
QString RemoveBlocks(QStringView text, QStringView m1, QStringView m2, TMatch match)
{
    qsizetype start1 = Find(text, m1, 0, match);
    if (start1 < 0)
        return text.toString();
    const qsizetype budget = 2 * text.size() + RepeatAllowance;
    // Without repeated text the result is never longer than the text. Repeated text stops
    // once the result passes the budget, after which at most the text's length follows: the
    // one step that outgrows the text's length grows the room to that bound at once, as
    // growing a large buffer step by step would move it and lose its large pages.
    const qsizetype bound = budget + text.size();
    QString out;
    Reserve(out, text.size());
    qsizetype rest = 0;
    while (start1 >= 0) {
        qsizetype end2 = Find(text, m2, rest, match);
        if (end2 < 0)
            break;
        if (end2 < start1 && out.size() + (start1 - rest) > budget) {
            end2 = Find(text, m2, start1, match);
            if (end2 < 0)
                break;
        }
        if (out.size() + (start1 - rest) > out.capacity())
            Reserve(out, bound);
        out.append(text.mid(rest, start1 - rest));
        rest = end2 + m2.size();
        // The earlier match of m1 is still the first one in the remaining text when the
        // remaining text starts before it.
        if (start1 < rest)
            start1 = Find(text, m1, rest, match);
    }
    const QStringView tail = text.mid(rest);
    if (!IsBlank(tail))
        out.append(tail);
    return out;
}

} // namespace

QString HtmlToText(QStringView text)
{
    QString r;
    // Most values hold no markup or no entity at all: each step runs only when its marker can
    // be there, which gives the same text. Every step after the first copy works on that copy.
    if (text.contains(u'<')) {
        const TTagNames tags = FindTagNames(text);
        // The text from "<body" on, when that is not at its start.
        const qsizetype start = qMax(tags.Body, qsizetype(0));
        text = text.mid(start);
        bool style = tags.LastStyle >= start;
        // Holds the text once script or style blocks are gone; text then looks at it.
        QString held;
        if (tags.LastScript >= start) {
            held = RemoveBlocks(text, u"<script", u"</script>", TMatch::IgnoreAsciiCase);
            text = held;
            // Removing blocks can join the pieces of a "<style" or take one away.
            style = Find(text, u"<style", 0, TMatch::IgnoreAsciiCase) >= 0;
        }
        if (style) {
            held = RemoveBlocks(text, u"<style", u"</style>", TMatch::IgnoreAsciiCase);
            text = held;
        }
        r = RemoveBlocks(text, u"<", u">", TMatch::Exact);
    } else {
        r = text.toString();
    }
    ReplaceAll(r, u"\r\n", u"");
    const bool entities = r.contains(u'&');
    // A text that holds the stand-in itself decodes what "&amp;" leaves too.
    const char16_t leftAmp = entities && !r.contains(QChar(LeftAmp)) ? LeftAmp : u'&';
    if (entities)
        ReplaceEntities(r, leftAmp);
    DelphiTrimInPlace(r);
    if (entities)
        FinishEntities(r, leftAmp);
    return r;
}

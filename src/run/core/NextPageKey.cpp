#include "NextPageKey.h"

#include <QList>
#include <QUrl>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The tags the script's first pass looks at (it compares the upper-cased tag name).
bool InFirstPass(const QString &tag)
{
    return tag == u"a" || tag == u"input" || tag == u"button";
}

// The longest identifier tried: the head text rarely holds more that tells elements apart.
constexpr qsizetype MaxIdentifier = 300;

// Where the head text's markup begins: after "11111".
constexpr qsizetype HeadMarkupAt = 5;

bool EndsAtBoundary(QStringView head, qsizetype end)
{
    if (end >= head.size())
        return true;
    const QChar last = head.at(end - 1);
    const QChar next = head.at(end);
    // After a closing quote, not after the quote that opens a value.
    const bool closingQuote = (last == u'"' || last == u'\'')
        && head.left(end).mid(HeadMarkupAt).count(last) % 2 == 0;
    return closingQuote || last == u'>' || next == u'<' || next.isSpace();
}

QString DecodedText(QString text)
{
    text.replace(u"&gt;"_s, u">"_s)
        .replace(u"&raquo;"_s, u"»"_s)
        .replace(u"&rsaquo;"_s, u"›"_s)
        .replace(u"&nbsp;"_s, u" "_s)
        .replace(u"&amp;"_s, u"&"_s);
    return text;
}

bool SaysNextPage(const QString &shown)
{
    const QString text = DecodedText(shown).trimmed();
    if (text.isEmpty())
        return false;
    qsizetype from = 0, to = text.size();
    auto arrow = [](QChar c) { return c == u'>' || c == u'›' || c == u'»' || c.isSpace(); };
    while (from < to && arrow(text.at(from)))
        ++from;
    while (to > from && arrow(text.at(to - 1)))
        --to;
    const QString word = text.mid(from, to - from).toLower();
    if (word.isEmpty())
        return text.contains(u'›') || text.contains(u'»');
    return word == u"下一页" || word == u"下页" || word == u"next" || word == u"next page";
}

} // namespace

QString NextPageHeadText(QStringView outerHtml, bool firstPass)
{
    const qsizetype gt = outerHtml.indexOf(u'>');
    if (gt < 0)
        return u"11111"_s + outerHtml.toString();
    const QStringView rest = outerHtml.mid(gt + 1);
    const qsizetype close = rest.indexOf(u"</");
    QString head = u"11111"_s + outerHtml.left(gt + 1);
    if (!(firstPass && close < 0))
        head += rest.left(close + 10);
    return head;
}

TNextPageProposal ProposeNextPageKey(const TPageTree &tree, int node)
{
    TNextPageProposal proposal;
    if (node < 0)
        return proposal;
    // A click often lands on the text inside the link.
    int target = node;
    for (int n = node, up = 0; n >= 0 && up < 4; n = tree.Node(n).Parent, ++up) {
        if (InFirstPass(tree.Node(n).Tag)) {
            target = n;
            break;
        }
    }
    const bool targetFirst = InFirstPass(tree.Node(target).Tag);
    const QString head = NextPageHeadText(tree.Outer(target), false);

    QList<QString> firstHeads(tree.Count());
    QList<QString> secondHeads(tree.Count());
    for (int i = 0; i < tree.Count(); ++i) {
        if (InFirstPass(tree.Node(i).Tag))
            firstHeads[i] = NextPageHeadText(tree.Outer(i), true);
        secondHeads[i] = NextPageHeadText(tree.Outer(i), false);
    }

    // The first pass's first element holding the key; -1 when none does.
    auto firstPassFinds = [&](const QString &key) {
        for (int i = 0; i < tree.Count(); ++i)
            if (!firstHeads.at(i).isNull() && firstHeads.at(i).indexOf(key) > 0)
                return i;
        return -1;
    };
    // The second pass wants the identifier among the head text's first characters; a key
    // that begins with '<' can only be where the markup begins, after "11111".
    auto secondPassFinds = [&](const QString &key) {
        for (int i = 0; i < tree.Count(); ++i)
            if (QStringView(secondHeads.at(i)).mid(HeadMarkupAt).startsWith(key))
                return i;
        return -1;
    };
    auto hasDigit = [](const QString &key) {
        return std::any_of(key.begin(), key.end(), [](QChar c) { return c.isDigit(); });
    };

    // Keys from the start of the start tag, which both passes can find.
    QStringList fromStart;
    const qsizetype longest = std::min(head.size(), HeadMarkupAt + MaxIdentifier);
    for (qsizetype end = HeadMarkupAt + 2; end <= longest; ++end) {
        const QString key = head.mid(HeadMarkupAt, end - HeadMarkupAt);
        if (EndsAtBoundary(head, end) && key == key.trimmed())
            fromStart.append(key);
    }
    // Keys of the element's own words (its text, each attribute), which the first pass finds.
    QStringList ownWords;
    if (targetFirst) {
        const TPageNode &n = tree.Node(target);
        const QStringView inner = tree.Inner(target);
        const qsizetype lt = inner.indexOf(u'<');
        ownWords.append(inner.left(lt < 0 ? inner.size() : lt).trimmed().toString());
        const QStringView tag = tree.StartTag(target);
        for (qsizetype i = n.Tag.size() + 1; i < tag.size(); ++i) {
            if (!tag.at(i - 1).isSpace() || tag.at(i).isSpace())
                continue;
            const TPageTree::TAttribute attr = tree.Attribute(target, tag.mid(i).left(tag.mid(i).indexOf(u'=')));
            if (attr.Found && attr.ValueEnd > n.Start + i)
                ownWords.append(tree.Source().mid(n.Start + i, attr.ValueEnd + (attr.Quote.isNull() ? 0 : 1) - n.Start - i));
        }
        ownWords.removeAll(QString());
        std::stable_sort(ownWords.begin(), ownWords.end(),
                         [](const QString &a, const QString &b) { return a.size() < b.size(); });
    }

    // A key holding a number (a page number in an address) would find this page's link and
    // miss the next page's, so keys without digits come first; a key both passes find is
    // best, the link's own words next.
    auto both = [&](const QString &key) {
        return firstPassFinds(key) == (targetFirst ? target : -1) && secondPassFinds(key) == target;
    };
    auto firstOnly = [&](const QString &key) { return targetFirst && firstPassFinds(key) == target; };
    // A bare tag name tells the element apart only by luck of this page's order.
    const QList<std::pair<const QStringList *, std::function<bool(const QString &)>>> tiers = {
        {&fromStart, [&](const QString &k) { return k.contains(u'=') && !hasDigit(k) && both(k); }},
        {&ownWords, [&](const QString &k) { return !hasDigit(k) && firstOnly(k); }},
        {&fromStart, [&](const QString &k) { return !hasDigit(k) && both(k); }},
        {&fromStart, both},
        {&ownWords, firstOnly},
    };
    for (const auto &[keys, fits] : tiers) {
        for (const QString &key : *keys) {
            if (fits(key)) {
                proposal.Found = true;
                proposal.Node = target;
                proposal.Identifier = key;
                return proposal;
            }
        }
    }
    return proposal;
}

int FindNextPageElement(const TPageTree &tree)
{
    for (int i = 0; i < tree.Count(); ++i) {
        const QString &tag = tree.Node(i).Tag;
        if (!InFirstPass(tag))
            continue;
        const QString shown = tag == u"input" ? tree.AttributeValue(i, u"value") : tree.Text(i);
        if (SaysNextPage(shown) || SaysNextPage(tree.AttributeValue(i, u"title"))
            || SaysNextPage(tree.AttributeValue(i, u"aria-label")))
            return i;
    }
    return -1;
}

bool TurnsToNextPageOfList(const TPageTree &tree, int node)
{
    if (tree.Node(node).Tag != u"a")
        return true;
    const QString href = tree.AttributeValue(node, u"href").trimmed();
    if (href.isEmpty() || href.startsWith(u'#') || href.startsWith(u"javascript:"_s, Qt::CaseInsensitive))
        return true;
    const QUrl target(href);
    if (target.hasQuery())
        return true;
    const QString path = target.path();
    return path.isEmpty() || std::any_of(path.cbegin(), path.cend(), [](QChar c) { return c.isDigit(); });
}

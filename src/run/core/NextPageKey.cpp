#include "NextPageKey.h"

#include <QList>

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
    return last == u'"' || last == u'\'' || last == u'>' || next == u'<' || next.isSpace();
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

    auto findsTarget = [&](const QString &key) {
        int firstFound = -1;
        for (int i = 0; i < tree.Count() && firstFound < 0; ++i)
            if (!firstHeads.at(i).isNull() && firstHeads.at(i).indexOf(key) > 0)
                firstFound = i;
        if (firstFound != (targetFirst ? target : -1))
            return false;
        // The second pass wants the identifier among the head text's first characters; it
        // begins with '<', which the head text holds first after "11111".
        for (int i = 0; i < tree.Count(); ++i)
            if (QStringView(secondHeads.at(i)).mid(HeadMarkupAt).startsWith(key))
                return i == target;
        return false;
    };

    const qsizetype longest = std::min(head.size(), HeadMarkupAt + MaxIdentifier);
    for (bool boundaryOnly : {true, false}) {
        for (qsizetype end = HeadMarkupAt + 2; end <= longest; ++end) {
            if (boundaryOnly && !EndsAtBoundary(head, end))
                continue;
            const QString key = head.mid(HeadMarkupAt, end - HeadMarkupAt);
            if (key != key.trimmed())
                continue;
            if (findsTarget(key)) {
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

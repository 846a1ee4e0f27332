#include "RecordMarker.h"

#include "RunChainText.h"
#include "TextMatch.h"

#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// How far back a marker or an element identifier may reach for text that tells it apart.
constexpr int MaxKeyTokens = 12;
constexpr qsizetype MaxKeyReach = 300;
// How much of what begins every member a marker may take.
constexpr qsizetype HeadReach = 120;

qsizetype CommonPrefix(const QList<QStringView> &texts)
{
    if (texts.isEmpty())
        return 0;
    qsizetype n = texts.first().size();
    for (const QStringView t : texts) {
        qsizetype i = 0;
        while (i < n && i < t.size() && t.at(i) == texts.first().at(i))
            ++i;
        n = i;
    }
    return n;
}

qsizetype CommonSuffix(const QList<QStringView> &texts)
{
    if (texts.isEmpty())
        return 0;
    const QStringView first = texts.first();
    qsizetype n = first.size();
    for (const QStringView t : texts) {
        qsizetype i = 0;
        while (i < n && i < t.size() && t.at(t.size() - 1 - i) == first.at(first.size() - 1 - i))
            ++i;
        n = i;
    }
    return n;
}

// The places in a common beginning after which a marker may end: after a tag's name, after
// a whole attribute and after a whole tag, never inside an attribute's value.
QList<qsizetype> TokenEnds(QStringView head)
{
    QList<qsizetype> ends;
    QChar quote;
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QChar c = head.at(i);
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
                ends.append(i + 1); // after a whole attribute
            }
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            ends.append(i + 1);
        } else if ((IsMarkupSpace(c) || c == u'>' || c == u'/') && head.at(i - 1).isLetterOrNumber()) {
            // the end of a name: "<tr", "<td class" ...
            const qsizetype lt = head.lastIndexOf(u'<', i);
            if (lt >= 0 && head.mid(lt, i - lt).indexOf(u' ') < 0)
                ends.append(i);
        }
    }
    return ends;
}

// What the run puts before a whole page's markup in the text it reads.
const QString &BlockBeforePage()
{
    static const QString before = [] {
        const QString block = SourceBlock(QString(), u"\u0001"_s);
        return block.left(block.indexOf(u'\u0001'));
    }();
    return before;
}

// Where in each member a marker may be found: at its start tag, at its first child's, or at
// the element of its first field (the record then begins there; nothing before it is cut).
enum class TAnchor { Member, FirstChild, FirstField };

struct TCandidate
{
    QString Text;
    qsizetype Offset = 0;   // from where the text begins to the start of a member's anchor
    TAnchor Anchor = TAnchor::Member; // where in each member the marker is found
};

class TMarkerChooser
{
public:
    TMarkerChooser(const TPageTree &tree, const QList<int> &members, const QList<int> &firstFields)
        : FTree(tree), FMembers(members), FFirstFields(firstFields)
    {
    }

    TMarkerChoice Choose();

private:
    QList<TCandidate> Candidates() const;
    QList<qsizetype> Anchors(TAnchor anchor) const;
    TMarkerChoice Evaluate(const TCandidate &candidate, qsizetype from, qsizetype to, bool wholePage) const;
    bool Better(const TMarkerChoice &a, const TMarkerChoice &b) const;
    QString ElementKeyFor(qsizetype &at, qsizetype &end) const;
    int CommonAncestor() const;

    const TPageTree &FTree;
    const QList<int> &FMembers;
    const QList<int> &FFirstFields;
};

QList<qsizetype> TMarkerChooser::Anchors(TAnchor anchor) const
{
    QList<qsizetype> anchors;
    if (anchor == TAnchor::FirstField) {
        if (FFirstFields.size() != FMembers.size() || FFirstFields.contains(-1))
            return {};
        for (int node : FFirstFields)
            anchors.append(FTree.Node(node).Start);
        return anchors;
    }
    for (int m : FMembers) {
        if (anchor == TAnchor::Member) {
            anchors.append(FTree.Node(m).Start);
            continue;
        }
        const QList<int> &children = FTree.Node(m).Children;
        if (children.isEmpty())
            return {};
        anchors.append(FTree.Node(children.first()).Start);
    }
    return anchors;
}

QList<TCandidate> TMarkerChooser::Candidates() const
{
    const QString &page = FTree.Source();
    QList<TCandidate> candidates;
    QSet<QString> seen;
    auto add = [&](QStringView text, qsizetype offset, TAnchor anchor) {
        const QString t = text.trimmed().toString();
        const QString key = t + u'|' + QString::number(offset) + u'|' + QString::number(int(anchor));
        // A marker of "<" and a few letters would also stand for longer tag names.
        if (t.size() < 3 || seen.contains(key))
            return;
        seen.insert(key);
        candidates.append({t, offset, anchor});
    };
    for (const TAnchor anchor : {TAnchor::Member, TAnchor::FirstChild, TAnchor::FirstField}) {
        const QList<qsizetype> anchors = Anchors(anchor);
        if (anchors.isEmpty())
            continue;
        // What begins every member (or its first child): the start tag's common part and
        // what follows it, cut after a name or a whole tag.
        QList<QStringView> heads;
        for (qsizetype a : anchors)
            heads.append(QStringView(page).mid(a, HeadReach));
        const QStringView head = heads.first().left(CommonPrefix(heads));
        QList<qsizetype> ends = TokenEnds(head);
        // Where the members part just after a tag's name ("<tr" of "<tr>" and "<tr class=…>"),
        // that name ends the common part.
        const bool nameEnds = !head.isEmpty() && head.lastIndexOf(u'<') >= 0
            && head.mid(head.lastIndexOf(u'<')).indexOf(u' ') < 0 && head.back().isLetterOrNumber()
            && std::all_of(heads.begin(), heads.end(), [&](QStringView h) {
                   return h.size() > head.size() && (IsMarkupSpace(h.at(head.size())) || h.at(head.size()) == u'>'
                                                     || h.at(head.size()) == u'/');
               });
        if (nameEnds && (ends.isEmpty() || ends.last() != head.size()))
            ends.append(head.size());
        if (ends.isEmpty())
            continue;
        for (qsizetype end : std::as_const(ends))
            if (head.left(end).count(u'<') <= 3)
                add(head.left(end), 0, anchor);
        if (anchor == TAnchor::FirstChild)
            continue;
        // What precedes every member, from a tag on, with the common beginning.
        QList<QStringView> befores;
        for (qsizetype a : anchors) {
            const qsizetype from = std::max<qsizetype>(0, a - MaxKeyReach);
            befores.append(QStringView(page).mid(from, a - from));
        }
        const qsizetype back = CommonSuffix(befores);
        const QStringView context = befores.first().right(back);
        for (qsizetype lt = context.lastIndexOf(u'<'); lt >= 0 && context.size() - lt <= MaxKeyReach;
             lt = lt > 0 ? context.lastIndexOf(u'<', lt - 1) : -1) {
            const QStringView from = context.mid(lt);
            const QStringView tagEnd = head.left(ends.first());
            add(QString(from.toString() + tagEnd.toString()), from.size(), anchor);
            if (from.count(u'<') >= 3)
                break;
        }
    }
    return candidates;
}

TMarkerChoice TMarkerChooser::Evaluate(const TCandidate &candidate, qsizetype from, qsizetype to, bool wholePage) const
{
    const QString &page = FTree.Source();
    TMarkerChoice choice;
    choice.Marker = candidate.Text;
    choice.TextStart = from;
    choice.TextEnd = to;
    choice.AtMember = candidate.Anchor == TAnchor::Member;
    QSet<qsizetype> expected;
    qsizetype last = -1;
    for (qsizetype a : Anchors(candidate.Anchor)) {
        expected.insert(a - candidate.Offset);
        last = std::max(last, a - candidate.Offset);
    }
    const QStringView text = QStringView(page).left(to);
    for (TTextMatch at = FindText(text, candidate.Text, from); at.Found(); at = FindText(text, candidate.Text, at.End())) {
        ++choice.Records;
        if (expected.contains(at.At)) {
            ++choice.Good;
            choice.Reach += choice.Bad == 0 ? 1 : 0;
        } else if (at.At < last)
            ++choice.Bad;
        else
            ++choice.After;
    }
    // The run reads a whole page inside a block of its own, whose markup comes first.
    if (wholePage && FindText(BlockBeforePage(), candidate.Text).Found()) {
        ++choice.Bad;
        choice.Reach = 0;
    }
    return choice;
}

bool TMarkerChooser::Better(const TMarkerChoice &a, const TMarkerChoice &b) const
{
    if (a.Good != b.Good)
        return a.Good > b.Good;
    if (a.Bad != b.Bad)
        return a.Bad < b.Bad;
    if (a.After != b.After)
        return a.After < b.After;
    // A marker on one line reads better in the rule and survives a page saved anew.
    const bool aBreaks = a.Marker.contains(u'\n') || a.Marker.contains(u'\r');
    const bool bBreaks = b.Marker.contains(u'\n') || b.Marker.contains(u'\r');
    if (aBreaks != bBreaks)
        return !aBreaks;
    // A record that begins with its member's start tag holds all of the member.
    if (a.AtMember != b.AtMember)
        return a.AtMember;
    // A whole start tag keeps out an element of the same name that a later page puts in
    // (another list, a "jump to" row) where the name alone would take it for a record.
    const bool aWhole = a.Marker.endsWith(u'>');
    const bool bWhole = b.Marker.endsWith(u'>');
    if (aWhole != bWhole)
        return aWhole;
    return a.Marker.size() < b.Marker.size();
}

int TMarkerChooser::CommonAncestor() const
{
    QSet<int> chain;
    for (int p = FTree.Node(FMembers.first()).Parent; p >= 0; p = FTree.Node(p).Parent)
        chain.insert(p);
    int common = FTree.Node(FMembers.first()).Parent;
    for (int m : FMembers) {
        int p = FTree.Node(m).Parent;
        while (p >= 0 && !chain.contains(p))
            p = FTree.Node(p).Parent;
        if (p < 0)
            return -1;
        // The deeper of two ancestors of the first member lies inside the other.
        if (FTree.IsInside(common, p))
            common = p;
    }
    return common;
}

// The identifier of the element around the list: its start tag, with as much of what comes
// before it as makes that text first occur there and not again before the list ends.
QString TMarkerChooser::ElementKeyFor(qsizetype &at, qsizetype &end) const
{
    const int container = CommonAncestor();
    if (container < 0)
        return {};
    const QString &page = FTree.Source();
    const TPageNode &c = FTree.Node(container);
    const qsizetype listEnd = FTree.Node(FMembers.last()).End;
    const qsizetype keyEnd = c.StartTagEnd;
    qsizetype begin = c.Start;
    for (int tokens = 0; tokens < MaxKeyTokens && keyEnd - begin <= MaxKeyReach; ++tokens) {
        const QString key = page.mid(begin, keyEnd - begin);
        const TTextMatch first = FindText(page, key);
        if (first.At == begin) {
            const TTextMatch next = FindText(page, key, first.End());
            if (!next.Found() || next.At >= listEnd) {
                at = begin;
                end = next.Found() ? next.At : page.size();
                return key;
            }
        }
        // One token further back: the tag or the text before.
        qsizetype pos = begin;
        while (pos > 0 && IsMarkupSpace(page.at(pos - 1)))
            --pos;
        if (pos == 0)
            break;
        pos = page.at(pos - 1) == u'>' ? page.lastIndexOf(u'<', pos - 1) : page.lastIndexOf(u'>', pos - 1) + 1;
        if (pos < 0)
            break;
        while (IsMarkupSpace(page.at(pos)))
            ++pos;
        begin = pos;
    }
    return {};
}

TMarkerChoice TMarkerChooser::Choose()
{
    TMarkerChoice best;
    if (FMembers.isEmpty())
        return best;
    const QList<TCandidate> candidates = Candidates();
    const qsizetype pageEnd = FTree.Source().size();
    bool any = false;
    for (const TCandidate &c : candidates) {
        const TMarkerChoice choice = Evaluate(c, 0, pageEnd, true);
        if (!any || Better(choice, best)) {
            best = choice;
            any = true;
        }
    }
    if (best.Holds(int(FMembers.size())))
        return best;
    qsizetype at = 0, end = 0;
    const QString key = ElementKeyFor(at, end);
    if (key.isEmpty())
        return best;
    TMarkerChoice inElement;
    bool found = false;
    for (const TCandidate &c : candidates) {
        const TMarkerChoice choice = Evaluate(c, at, end, false);
        if (!found || Better(choice, inElement)) {
            inElement = choice;
            found = true;
        }
    }
    if (found && Better(inElement, best)) {
        inElement.ElementKey = key;
        return inElement;
    }
    return best;
}

} // namespace

TMarkerChoice ChooseMarker(const TPageTree &tree, const QList<int> &members, const QList<int> &firstFields)
{
    return TMarkerChooser(tree, members, firstFields).Choose();
}

QString RunTextOf(const QString &source, const QString &elementKey)
{
    if (elementKey.trimmed().isEmpty())
        return SourceBlock(QString(), source);
    return ElementSourceOf(elementKey.trimmed(), source);
}

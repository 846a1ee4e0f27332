#include "RecordMarker.h"

#include "RunChainText.h"
#include "TextMatch.h"

#include <QHash>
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
// a whole attribute and after a whole tag, never inside an attribute's value. Where the
// beginning ends inside a value (the members' links differ), also after that attribute's
// name: "<a href" leaves the value to a field. With open, a name just before its tag's end
// ("<li" of "<li>") may end the marker too.
QList<qsizetype> TokenEnds(QStringView head, bool open)
{
    QList<qsizetype> ends;
    QChar quote;
    qsizetype attributeName = -1;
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
        } else if (c == u'=' && head.at(i - 1).isLetterOrNumber()) {
            attributeName = i;
        } else if (IsMarkupSpace(c) || c == u'>' || c == u'/') {
            // the end of a name: "<tr", "<td class" ...
            const qsizetype lt = head.lastIndexOf(u'<', i);
            if ((c != u'>' || open) && head.at(i - 1).isLetterOrNumber() && lt >= 0
                && head.mid(lt, i - lt).indexOf(u' ') < 0)
                ends.append(i);
            if (c == u'>')
                ends.append(i + 1);
        }
    }
    if (!quote.isNull() && attributeName > 0)
        ends.append(attributeName);
    std::sort(ends.begin(), ends.end());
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

// Where in each member a marker may be found: at its start tag, at its first child's, at
// the element of its first field, or at an element further in that every member holds (the
// record then begins there; nothing before it is cut).
enum class TAnchor { Member, FirstChild, FirstField, Inner };

struct TCandidate
{
    QString Text;
    qsizetype Offset = 0;   // from where the text begins to the start of a member's anchor
    TAnchor Anchor = TAnchor::Member; // where in each member the marker is found
    int Inner = -1;         // for an inner anchor, which of the elements every member holds
};

// Elements further in that every member holds, tried by tag and class: the first few in
// the first member, each within the first elements of a member.
constexpr int MaxInnerKeys = 4;
constexpr int MaxInnerDepth = 60;

// A text the run may read instead of the whole page: from the element identifier's first
// place in the page up to its next place.
struct TElementText
{
    QString Key;
    qsizetype At = 0;
    qsizetype End = 0;
};

// Elements just after a list whose start tag may end the text the run reads before them.
constexpr int MaxClosingKeys = 8;
// Elements around a list whose end tag may end that text.
constexpr int MaxEnclosingTags = 3;

class TMarkerChooser
{
public:
    TMarkerChooser(const TPageTree &tree, const QList<int> &members, const QList<int> &firstFields, bool openStartTag)
        : FTree(tree), FMembers(members), FFirstFields(firstFields), FOpenStartTag(openStartTag)
    {
    }

    TMarkerChoice Choose();

private:
    QList<TCandidate> Candidates() const;
    QList<TCandidate> InnerCandidates();
    void AddCandidates(TAnchor anchor, int inner, QList<TCandidate> &candidates, QSet<QString> &seen) const;
    QList<qsizetype> Anchors(TAnchor anchor, int inner = -1) const;
    TMarkerChoice Evaluate(const TCandidate &candidate, qsizetype from, qsizetype to, bool wholePage) const;
    TMarkerChoice ChooseAmong(const QList<TCandidate> &candidates, TCandidate &chosen) const;
    bool Better(const TMarkerChoice &a, const TMarkerChoice &b) const;
    QList<TElementText> ContainerTexts() const;
    QList<TElementText> ClosingTexts() const;
    void ChooseInElements(const QList<TElementText> &elements, const QList<TCandidate> &candidates,
                          TMarkerChoice &best, TCandidate &chosen) const;
    bool ElementTextOf(const QString &key, TElementText &text) const;
    bool EndTagText(int container, TElementText &text) const;
    int CommonAncestor() const;

    const TPageTree &FTree;
    const QList<int> &FMembers;
    const QList<int> &FFirstFields;
    const bool FOpenStartTag;
    QList<QList<qsizetype>> FInner; // per element every member holds, where it begins in each
};

QList<qsizetype> TMarkerChooser::Anchors(TAnchor anchor, int inner) const
{
    QList<qsizetype> anchors;
    if (anchor == TAnchor::Inner)
        return inner >= 0 && inner < FInner.size() ? FInner.at(inner) : anchors;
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
    QList<TCandidate> candidates;
    QSet<QString> seen;
    for (const TAnchor anchor : {TAnchor::Member, TAnchor::FirstChild, TAnchor::FirstField})
        if (!FOpenStartTag || anchor == TAnchor::Member)
            AddCandidates(anchor, -1, candidates, seen);
    return candidates;
}

// Where nothing at the members' own start tells them apart from other elements between them
// (a row of letters between the rows of an index), an element that only the members hold
// may: every member's record then begins there.
QList<TCandidate> TMarkerChooser::InnerCandidates()
{
    QList<QHash<QString, qsizetype>> firstOf(FMembers.size());
    QHash<QString, qsizetype> holders;
    QStringList order;
    for (qsizetype k = 0; k < FMembers.size(); ++k) {
        const TPageNode &m = FTree.Node(FMembers.at(k));
        for (int i = FMembers.at(k) + 1, n = 0; i < FTree.Count() && FTree.Node(i).Start < m.End && n < MaxInnerDepth;
             ++i, ++n) {
            const QString key = FTree.Node(i).Tag + u'.' + FTree.AttributeValue(i, u"class").simplified();
            if (firstOf[k].contains(key))
                continue;
            firstOf[k].insert(key, FTree.Node(i).Start);
            ++holders[key];
            if (k == 0)
                order.append(key);
        }
    }
    FInner.clear();
    for (const QString &key : std::as_const(order)) {
        if (holders.value(key) != FMembers.size())
            continue;
        QList<qsizetype> anchors;
        for (const QHash<QString, qsizetype> &first : std::as_const(firstOf))
            anchors.append(first.value(key));
        FInner.append(anchors);
        if (FInner.size() == MaxInnerKeys)
            break;
    }
    QList<TCandidate> candidates;
    QSet<QString> seen;
    for (int inner = 0; inner < FInner.size(); ++inner)
        AddCandidates(TAnchor::Inner, inner, candidates, seen);
    return candidates;
}

void TMarkerChooser::AddCandidates(TAnchor anchor, int inner, QList<TCandidate> &candidates, QSet<QString> &seen) const
{
    const QString &page = FTree.Source();
    auto add = [&](QStringView text, qsizetype offset) {
        const QString t = text.trimmed().toString();
        const QString key = t + u'|' + QString::number(offset) + u'|' + QString::number(int(anchor)) + u'|'
            + QString::number(inner);
        // A marker of "<" and a few letters would also stand for longer tag names.
        if (t.size() < 3 || seen.contains(key) || (FOpenStartTag && text.mid(offset).contains(u'>')))
            return;
        seen.insert(key);
        candidates.append({t, offset, anchor, inner});
    };
    const QList<qsizetype> anchors = Anchors(anchor, inner);
    if (anchors.isEmpty())
        return;
    // What begins every member (or its first child): the start tag's common part and
    // what follows it, cut after a name or a whole tag.
    QList<QStringView> heads;
    for (qsizetype a : anchors)
        heads.append(QStringView(page).mid(a, HeadReach));
    const QStringView head = heads.first().left(CommonPrefix(heads));
    QList<qsizetype> ends = TokenEnds(head, FOpenStartTag);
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
        return;
    for (qsizetype end : std::as_const(ends))
        if (head.left(end).count(u'<') <= 3)
            add(head.left(end), 0);
    if (anchor == TAnchor::FirstChild)
        return;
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
        add(QString(from.toString() + tagEnd.toString()), from.size());
        if (from.count(u'<') >= 3)
            break;
    }
}

TMarkerChoice TMarkerChooser::Evaluate(const TCandidate &candidate, qsizetype from, qsizetype to, bool wholePage) const
{
    const QString &page = FTree.Source();
    TMarkerChoice choice;
    choice.Marker = candidate.Text;
    choice.TextStart = from;
    choice.TextEnd = to;
    choice.AtMember = candidate.Anchor == TAnchor::Member;
    choice.Inner = candidate.Anchor == TAnchor::Inner ? candidate.Inner : -1;
    QSet<qsizetype> expected;
    qsizetype last = -1;
    for (qsizetype a : Anchors(candidate.Anchor, candidate.Inner)) {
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
    // A record that begins inside its entry leaves the rest of that element's start tag
    // to the field whose value follows it.
    if (a.Inner >= 0 && b.Inner >= 0) {
        // The element nearest the entry's start leaves the least of it to the record before.
        if (a.Inner != b.Inner)
            return a.Inner < b.Inner;
        const bool aOpen = !a.Marker.endsWith(u'>');
        const bool bOpen = !b.Marker.endsWith(u'>');
        if (aOpen != bOpen)
            return aOpen;
        return a.Marker.size() < b.Marker.size();
    }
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

// The text the run reads with key as the element identifier: from the key's first place up to
// its next one. False when that next place lies before the list ends.
bool TMarkerChooser::ElementTextOf(const QString &key, TElementText &text) const
{
    const QString &page = FTree.Source();
    const TTextMatch first = FindText(page, key);
    if (!first.Found())
        return false;
    const TTextMatch next = FindText(page, key, first.End());
    if (next.Found() && next.At < FTree.Node(FMembers.last()).End)
        return false;
    text = {key, first.At, next.Found() ? next.At : page.size()};
    return true;
}

// A bare start tag without its "<" ("tr>" of "<tr>") is found in the element's end tag too,
// so the text it names ends with the element: the nearest of the elements around the list
// for which that is the first place of the tag and its next lies after the list.
bool TMarkerChooser::EndTagText(int container, TElementText &text) const
{
    const QString &page = FTree.Source();
    for (int e = container, up = 0; e >= 0 && up < MaxEnclosingTags; e = FTree.Node(e).Parent, ++up) {
        const TPageNode &node = FTree.Node(e);
        // The page's own elements end where the page does: their end tags cut nothing off.
        if (node.Tag == u"body" || node.Tag == u"html")
            return false;
        if (page.mid(node.Start, node.StartTagEnd - node.Start) == u'<' + node.Tag + u'>'
            && ElementTextOf(node.Tag + u'>', text) && text.At == node.Start + 1)
            return true;
    }
    return false;
}

// The identifier of the element around the list: its start tag, with as much of what comes
// before it as makes that text first occur there and not again before the list ends. Where
// that text runs on past the element (to a footer of the same markup), the end-tag form is
// tried as well.
QList<TElementText> TMarkerChooser::ContainerTexts() const
{
    const int container = CommonAncestor();
    if (container < 0)
        return {};
    QList<TElementText> texts;
    if (TElementText text; EndTagText(container, text))
        texts.append(text);
    const QString &page = FTree.Source();
    const TPageNode &c = FTree.Node(container);
    const qsizetype keyEnd = c.StartTagEnd;
    qsizetype begin = c.Start;
    for (int tokens = 0; tokens < MaxKeyTokens && keyEnd - begin <= MaxKeyReach; ++tokens) {
        TElementText text;
        if (ElementTextOf(page.mid(begin, keyEnd - begin), text) && text.At == begin)
            return texts << text;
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
    return texts;
}

// As the text ends where its identifier occurs again, the start tag of an element just after
// the list that first occurs before the list ends the text there: a footer of the same markup
// as the entries (a navigation list under an <hr>) then falls outside it.
QList<TElementText> TMarkerChooser::ClosingTexts() const
{
    QList<TElementText> texts;
    const QString &page = FTree.Source();
    const qsizetype listStart = FTree.Node(FMembers.first()).Start;
    const qsizetype listEnd = FTree.Node(FMembers.last()).End;
    int tried = 0;
    for (int i = FMembers.last() + 1; i < FTree.Count() && tried < MaxClosingKeys; ++i) {
        const TPageNode &node = FTree.Node(i);
        if (node.Start < listEnd)
            continue;
        ++tried;
        TElementText text;
        if (ElementTextOf(page.mid(node.Start, node.StartTagEnd - node.Start), text) && text.At < listStart)
            texts.append(text);
    }
    return texts;
}

void TMarkerChooser::ChooseInElements(const QList<TElementText> &elements, const QList<TCandidate> &candidates,
                                      TMarkerChoice &best, TCandidate &chosen) const
{
    for (const TElementText &element : elements) {
        for (const TCandidate &c : candidates) {
            TMarkerChoice choice = Evaluate(c, element.At, element.End, false);
            if (Better(choice, best)) {
                choice.ElementKey = element.Key;
                best = choice;
                chosen = c;
            }
        }
    }
}

TMarkerChoice TMarkerChooser::ChooseAmong(const QList<TCandidate> &candidates, TCandidate &chosen) const
{
    TMarkerChoice best;
    const qsizetype pageEnd = FTree.Source().size();
    bool any = false;
    for (const TCandidate &c : candidates) {
        const TMarkerChoice choice = Evaluate(c, 0, pageEnd, true);
        if (!any || Better(choice, best)) {
            best = choice;
            chosen = c;
            any = true;
        }
    }
    // A marker found again after the list (a footer of the same markup) makes records of
    // what follows; a text that ends before them is tried.
    if (!any || (best.Holds(int(FMembers.size())) && best.After == 0))
        return best;
    ChooseInElements(ContainerTexts(), candidates, best, chosen);
    if (best.After > 0)
        ChooseInElements(ClosingTexts(), candidates, best, chosen);
    return best;
}

TMarkerChoice TMarkerChooser::Choose()
{
    if (FMembers.isEmpty())
        return {};
    TCandidate chosen;
    TMarkerChoice best = ChooseAmong(Candidates(), chosen);
    // Further in only for the entries of a list whose fields are known (the rows between
    // them left out): in a whole group an element that all members hold is rarely where
    // an entry begins.
    if (!best.Holds(int(FMembers.size())) && !FOpenStartTag && !FFirstFields.isEmpty()) {
        TCandidate innerChosen;
        const TMarkerChoice inner = ChooseAmong(InnerCandidates(), innerChosen);
        if (!inner.Marker.isEmpty() && (best.Marker.isEmpty() || Better(inner, best))) {
            best = inner;
            chosen = innerChosen;
        }
    }
    if (best.Marker.isEmpty())
        return best;
    // Only the place itself is searched (a line break there may be one character or two),
    // so that members without the marker cost nothing.
    const QStringView text = QStringView(FTree.Source()).left(best.TextEnd);
    for (qsizetype a : Anchors(chosen.Anchor, chosen.Inner)) {
        const qsizetype at = a - chosen.Offset;
        const TTextMatch match =
            at < best.TextStart ? TTextMatch() : FindText(text.left(at + 2 * best.Marker.size()), best.Marker, at);
        best.RecordStarts.append(match.At == at ? match.End() : -1);
    }
    return best;
}

} // namespace

TMarkerChoice ChooseMarker(const TPageTree &tree, const QList<int> &members, const QList<int> &firstFields,
                           bool openStartTag)
{
    return TMarkerChooser(tree, members, firstFields, openStartTag).Choose();
}

QString RunTextOf(const QString &source, const QString &elementKey)
{
    if (elementKey.trimmed().isEmpty())
        return SourceBlock(QString(), source);
    return ElementSourceOf(elementKey.trimmed(), source);
}

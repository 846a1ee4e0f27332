#include "ListDetect.h"

#include "FieldRules.h"
#include "HtmlToText.h"
#include "NextPageKey.h"
#include "RecordLoop.h"
#include "RecordMarker.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Groups examined in full (marker, fields, a run of the record loop) after a quick ranking.
constexpr int GroupsExamined = 6;
constexpr int MaxFields = 10;
// A member's text counts towards its group's weight up to this many characters, so that one
// long entry does not outweigh many short ones.
constexpr int TextCap = 150;

bool OneOf(QStringView tag, std::initializer_list<QStringView> names)
{
    return std::find(names.begin(), names.end(), tag) != names.end();
}

// Elements that frame a page rather than carry its content, and hidden ones.
bool IsPageChrome(const TPageTree &tree, int node)
{
    const QString &tag = tree.Node(node).Tag;
    if (OneOf(tag, {u"nav", u"header", u"footer", u"aside", u"head", u"select", u"script", u"style", u"noscript",
                    u"template", u"form"}))
        return true;
    // A folded item of a list (the rows under an entry that the page's script collapses) is
    // one of its entries all the same, a click away.
    const bool item = OneOf(tag, {u"li", u"tr", u"dt", u"dd"});
    if (!item && tree.Attribute(node, u"hidden").Found)
        return true;
    const QString style = tree.AttributeValue(node, u"style").toLower().remove(u' ');
    if (!item && (style.contains(u"display:none") || style.contains(u"visibility:hidden")))
        return true;
    const QString names = (tree.AttributeValue(node, u"class") + u' ' + tree.AttributeValue(node, u"id")).toLower();
    for (const QStringView word : {u"nav", u"menu", u"footer", u"header", u"breadcrumb", u"pagination", u"pager",
                                   u"sidebar", u"copyright"})
        if (names.contains(word))
            return true;
    return false;
}

bool CanBeRecord(QStringView tag)
{
    return !OneOf(tag, {u"td", u"th", u"option", u"br", u"hr", u"script", u"style", u"meta", u"link", u"input",
                        u"source", u"col", u"param", u"area", u"wbr", u"img", u"html", u"body", u"head", u"title",
                        u"tbody", u"thead", u"tfoot", u"colgroup", u"caption"});
}

// How much a group of this tag looks like the entries of a list rather than prose or markup
// inside an entry.
double TagWeight(QStringView tag)
{
    if (OneOf(tag, {u"li", u"tr", u"dt", u"article", u"section", u"div", u"table", u"dl", u"figure"}))
        return 1.0;
    if (tag == u"dd")
        return 0.5;
    return 0.4;
}

// A sorted shape with two items or more of one list (<li>, <dt>, <tr>) among its children.
bool HoldsItems(const QStringList &shape)
{
    for (qsizetype i = 1; i < shape.size(); ++i)
        if (shape.at(i) == shape.at(i - 1) && OneOf(shape.at(i).section(u'.', 0, 0), {u"li", u"dt", u"tr"}))
            return true;
    return false;
}

// A text near a field that names it: short, without digits.
QString LabelName(QString text)
{
    text = text.simplified();
    while (!text.isEmpty() && (text.endsWith(u':') || text.endsWith(u'：') || text.back().isSpace()))
        text.chop(1);
    text = text.trimmed();
    if (text.isEmpty() || text.size() > 12)
        return {};
    bool letters = false;
    for (QChar c : text) {
        if (c.isDigit())
            return {};
        letters = letters || c.isLetter();
    }
    return letters ? text : QString();
}

// One value a member shows: a text, a link or an image at a place under the member that the
// other members can be asked for.
struct TLeafKey
{
    QString Path;
    TPickValue Kind;
    bool operator==(const TLeafKey &) const = default;
};
size_t qHash(const TLeafKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.Path, int(key.Kind));
}

struct TOccurrence
{
    int Member = 0;            // the member's number in its group
    int Node = -1;             // the element holding the value (or just before it)
    TPickProposer::TValueRegion Region;
};

struct TLeaf
{
    QList<TOccurrence> Occurrences; // in the members that hold it, in page order
    bool Loose = false;        // text of the entry between its elements, not an element's own
    QSet<QString> Values;      // a few distinct values
    QSet<QString> LabelsBefore; // the text just before it, per member (a few)
    int Count = 0;
    qsizetype Order = 0;       // where it lies in the first member that holds it
};

struct TGroup
{
    QList<int> Members;
    double Weight = 0;
};

// A group examined: the rule for it, the members that hold its fields, and per such member
// the element of the first field it holds.
struct TExamined
{
    TDetectedList List;
    QList<int> Holding;
    QList<int> FirstFields;
};

class TListScanner
{
public:
    explicit TListScanner(const TPageTree &tree);

    TDetectedList Detect();

private:
    void CountText();
    QStringList GroupKeys(int node) const;
    QStringList Shape(int node) const;
    QList<TGroup> RankGroups() const;
    bool OnItsOwnLine(int node) const;
    bool KeepLines(QList<int> &members) const;
    qsizetype ExtentEnd(int member) const;
    qsizetype ExtentText(int member) const;
    QString Step(int node) const;
    QHash<TLeafKey, TLeaf> Leaves(const QList<int> &members, const QList<qsizetype> &starts,
                                  const QList<qsizetype> &ends) const;
    QString TextBefore(int node) const;
    QString NameOf(int member, int node, const TLeaf &leaf, const QHash<TLeafKey, TLeaf> &leaves,
                   const TLeafKey &key) const;
    QString HeaderCellName(int member, int node) const;
    TExamined Examine(const TGroup &group, const QList<int> &firstFields = {}, bool wholeText = false) const;
    void TakeWholeTexts(QHash<TLeafKey, TLeaf> &leaves, const QList<int> &members, const QList<qsizetype> &ends) const;
    bool IsEntry(const QList<int> &members, qsizetype k) const;

    const TPageTree &FTree;
    TPickProposer FProposer;
    QList<bool> FChrome;
    QList<qsizetype> FText;  // visible characters (blanks not counted) of each element
    QList<int> FNth;         // each element's number among its siblings of its tag and class
    QList<int> FIndex;       // each element's place among its parent's children
};

TListScanner::TListScanner(const TPageTree &tree) : FTree(tree), FProposer(tree)
{
    const int n = tree.Count();
    FChrome.resize(n);
    FNth.resize(n);
    FIndex.resize(n);
    for (int i = 0; i < n; ++i) {
        const int parent = tree.Node(i).Parent;
        FChrome[i] = (parent >= 0 && FChrome.at(parent)) || IsPageChrome(tree, i);
    }
    for (int i = 0; i < n; ++i) {
        QHash<QString, int> seen;
        const QList<int> &children = tree.Node(i).Children;
        for (qsizetype k = 0; k < children.size(); ++k) {
            FNth[children.at(k)] = seen[FProposer.Key(children.at(k))]++;
            FIndex[children.at(k)] = int(k);
        }
    }
    for (int i = 0; i < n; ++i)
        if (tree.Node(i).Parent < 0)
            FNth[i] = 0;
    CountText();
}

void TListScanner::CountText()
{
    const QString &s = FTree.Source();
    FText.fill(0, FTree.Count());
    auto visible = [&](qsizetype from, qsizetype to) {
        qsizetype count = 0;
        for (qsizetype i = from; i < to; ++i)
            count += s.at(i).isSpace() ? 0 : 1;
        return count;
    };
    // Children come after their parent, so walking backwards adds every child before its parent.
    for (int i = FTree.Count() - 1; i >= 0; --i) {
        const TPageNode &node = FTree.Node(i);
        if (OneOf(node.Tag, {u"script", u"style", u"head", u"title", u"noscript", u"template"})) {
            FText[i] = 0;
            continue;
        }
        qsizetype at = node.StartTagEnd;
        qsizetype total = 0;
        for (int child : node.Children) {
            total += visible(at, FTree.Node(child).Start) + FText.at(child);
            at = FTree.Node(child).End;
        }
        FText[i] = total + visible(at, node.InnerEnd);
    }
}

// A member's entry runs over the siblings after it that are of another tag, as a <dd> after
// its <dt>; it ends at the next sibling of its own tag.
qsizetype TListScanner::ExtentEnd(int member) const
{
    const TPageNode &m = FTree.Node(member);
    if (m.Parent < 0)
        return m.End;
    const QList<int> &siblings = FTree.Node(m.Parent).Children;
    qsizetype end = m.End;
    for (qsizetype i = FIndex.at(member) + 1; i < siblings.size(); ++i) {
        const TPageNode &next = FTree.Node(siblings.at(i));
        if (next.Tag == m.Tag || CanBeRecord(next.Tag) == false || OneOf(next.Tag, {u"li", u"tr"}))
            break;
        if (OneOf(m.Tag, {u"li", u"tr", u"div", u"article", u"section", u"table"}))
            break;
        end = next.End;
    }
    return end;
}

qsizetype TListScanner::ExtentText(int member) const
{
    const TPageNode &m = FTree.Node(member);
    qsizetype text = FText.at(member);
    const qsizetype end = ExtentEnd(member);
    if (end > m.End && m.Parent >= 0) {
        const QList<int> &siblings = FTree.Node(m.Parent).Children;
        for (qsizetype i = FIndex.at(member) + 1; i < siblings.size() && FTree.Node(siblings.at(i)).End <= end; ++i)
            text += FText.at(siblings.at(i));
    }
    return text;
}

QString TListScanner::Step(int node) const
{
    return FProposer.Key(node) + u'[' + QString::number(FNth.at(node)) + u']';
}

// The key under which an element is grouped with others, in three ways: one tag (and, in a
// second way, one class) under a parent and grandparent of one tag and class, which joins the
// items of lists in cells of one table; and one tag under the outermost element of its tag,
// which joins the items of nested lists at every level.
QStringList TListScanner::GroupKeys(int node) const
{
    const TPageNode &n = FTree.Node(node);
    auto keyOf = [&](int at) { return at < 0 ? QString() : FProposer.Key(at); };
    const int parent = n.Parent;
    const int grand = parent < 0 ? -1 : FTree.Node(parent).Parent;
    const QString around = u'|' + keyOf(parent) + u'|' + keyOf(grand);
    QStringList keys{n.Tag + around};
    if (FProposer.Key(node) != n.Tag + u'.')
        keys.append(FProposer.Key(node) + around);
    // Terms of a definition list nest through the <dd> of their term: under the outermost list.
    const QString nesting = parent >= 0 && FTree.Node(parent).Tag == u"dl" ? u"dl"_s : n.Tag;
    int outer = nesting == n.Tag ? node : parent;
    for (int at = parent; at >= 0; at = FTree.Node(at).Parent)
        if (FTree.Node(at).Tag == nesting)
            outer = at;
    // Without an element of its tag around it, an element is the outermost of its kind.
    const int above = FTree.Node(outer).Parent;
    keys.append(n.Tag + u"|nested|"_s + keyOf(above) + u'|' + keyOf(above < 0 ? -1 : FTree.Node(above).Parent));
    return keys;
}

// Whether a key of GroupKeys is of the second way: its first part is the element's tag and
// class ("div.refsect2"), where the others have the tag alone.
bool IsClassKey(const QString &groupKey)
{
    return groupKey.section(u'|', 0, 0).contains(u'.');
}

// The kinds of children an element has, each as often as it has them; a list inside it holds
// entries under it (the sub-entries of an index term), no part of its own.
QStringList TListScanner::Shape(int node) const
{
    QStringList keys;
    for (int child : FTree.Node(node).Children)
        if (!OneOf(FTree.Node(child).Tag, {u"ul", u"ol", u"dl"}))
            keys.append(FProposer.Key(child));
    keys.sort();
    return keys;
}

// An element with a line break just before or after it among its siblings.
bool TListScanner::OnItsOwnLine(int node) const
{
    const int parent = FTree.Node(node).Parent;
    if (parent < 0)
        return false;
    const QList<int> &siblings = FTree.Node(parent).Children;
    const int at = FIndex.at(node);
    return (at > 0 && FTree.Node(siblings.at(at - 1)).Tag == u"br")
        || (at + 1 < siblings.size() && FTree.Node(siblings.at(at + 1)).Tag == u"br");
}

// A list of lines apart by <br> (links one under another): an element of the same kind that
// stands on no line of its own (a signature below the list) is not one of its entries. Tells
// whether the members are such lines.
bool TListScanner::KeepLines(QList<int> &members) const
{
    const qsizetype lines = std::count_if(members.cbegin(), members.cend(), [&](int m) { return OnItsOwnLine(m); });
    if (lines * 3 < members.size() * 2)
        return false;
    members.removeIf([&](int m) { return !OnItsOwnLine(m); });
    return true;
}

QList<TGroup> TListScanner::RankGroups() const
{
    QHash<QString, QList<int>> byKey;
    for (int i = 0; i < FTree.Count(); ++i) {
        const TPageNode &node = FTree.Node(i);
        if (FChrome.at(i) || !CanBeRecord(node.Tag) || FText.at(i) == 0)
            continue;
        for (const QString &key : GroupKeys(i))
            byKey[key].append(i);
    }
    // Keys in a fixed order and the most common shape chosen the same way each time: the
    // proposal of one page must not depend on the hash seed of the process.
    QStringList keyOrder = byKey.keys();
    keyOrder.sort();
    QList<TGroup> groups;
    for (const QString &groupKey : std::as_const(keyOrder)) {
        const QList<int> &nodes = byKey[groupKey];
        if (nodes.size() < 3)
            continue;
        // Members are alike when they hold much the same children as most of them do; a
        // header row of <th> or a row of letters to jump to is not one of the list's rows.
        QHash<QStringList, int> shapes;
        QList<QStringList> shapeOf;
        for (int m : nodes) {
            shapeOf.append(Shape(m));
            ++shapes[shapeOf.last()];
        }
        QStringList common;
        int most = 0;
        for (auto it = shapes.cbegin(); it != shapes.cend(); ++it)
            if (it.value() > most || (it.value() == most && it.key() < common)) {
                most = it.value();
                common = it.key();
            }
        // Elements that share a class under one parent are of one kind as their author made
        // them, whatever they hold (the macros, functions and types of a reference page).
        const bool ofOneClass = IsClassKey(groupKey);
        TGroup group;
        double text = 0;
        for (qsizetype k = 0; k < nodes.size(); ++k) {
            // Shared children counted as a multiset: both lists are sorted.
            const QStringList &mine = shapeOf.at(k);
            qsizetype i = 0, j = 0, shared = 0;
            while (i < mine.size() && j < common.size()) {
                const int c = mine.at(i).compare(common.at(j));
                if (c == 0) {
                    ++shared;
                    ++i;
                    ++j;
                } else if (c < 0) {
                    ++i;
                } else {
                    ++j;
                }
            }
            const qsizetype all = mine.size() + common.size() - shared;
            // An item of a list that shows only its text (an index term without a link of its
            // own) is an entry all the same.
            const bool textOnly = mine.isEmpty() && OneOf(FTree.Node(nodes.at(k)).Tag, {u"li", u"dt", u"dd"});
            if (all > 0 && shared * 2 < all && !textOnly && !ofOneClass)
                continue;
            group.Members.append(nodes.at(k));
        }
        const bool lines = KeepLines(group.Members);
        for (int m : std::as_const(group.Members))
            text += double(std::min<qsizetype>(ExtentText(m), TextCap));
        if (group.Members.size() < 3)
            continue;
        const double likeness = double(group.Members.size()) / double(nodes.size());
        // Lines one under another are entries, whatever element each is; members that are
        // lists of items themselves (the columns of an index) hold the entries.
        group.Weight = text * likeness * (lines ? 1.0 : TagWeight(FTree.Node(group.Members.first()).Tag))
            * (HoldsItems(common) ? 0.25 : 1.0);
        groups.append(group);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const TGroup &a, const TGroup &b) { return a.Weight > b.Weight; });
    // The same members found under two keys are one group.
    QList<TGroup> distinct;
    for (const TGroup &g : std::as_const(groups)) {
        bool same = false;
        for (const TGroup &d : std::as_const(distinct))
            same = same || d.Members == g.Members;
        if (!same)
            distinct.append(g);
        if (distinct.size() == GroupsExamined)
            break;
    }
    return distinct;
}

// The text just before node in its parent: what a label in front of a value looks like.
QString TListScanner::TextBefore(int node) const
{
    const TPageNode &n = FTree.Node(node);
    if (n.Parent < 0)
        return {};
    const TPageNode &parent = FTree.Node(n.Parent);
    const int index = FIndex.at(node);
    const int previous = index > 0 ? parent.Children.at(index - 1) : -1;
    const qsizetype from = previous >= 0 ? FTree.Node(previous).End : parent.StartTagEnd;
    QString text = QStringView(FTree.Source()).mid(from, n.Start - from).toString();
    text = HtmlToText(text).simplified();
    if (text.isEmpty() && previous >= 0 && FTree.Node(previous).Children.isEmpty())
        text = FTree.Text(previous);
    return text;
}

// The values of each member that lie in its record: from where the marker found at it ends
// (starts) to where its entry ends.
QHash<TLeafKey, TLeaf> TListScanner::Leaves(const QList<int> &members, const QList<qsizetype> &starts,
                                            const QList<qsizetype> &ends) const
{
    const QString &page = FTree.Source();
    QHash<TLeafKey, TLeaf> leaves;
    const int count = int(members.size());
    auto visible = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            if (!page.at(i).isSpace())
                return true;
        return false;
    };
    for (int k = 0; k < count; ++k) {
        const int member = members.at(k);
        const TPageNode &m = FTree.Node(member);
        QSet<TLeafKey> seen;
        // Text inside an element already taken as a value belongs to that value.
        qsizetype covered = -1;
        // Puts the value in its leaf; false where it is not taken.
        auto add = [&](const QString &path, TPickValue kind, int node, TPickProposer::TValueRegion region, bool loose,
                       auto label) {
            // A value before the place where the record begins falls into the record before.
            if (k < starts.size() && region.From < starts.at(k))
                return false;
            const QString value = kind == TPickValue::Text
                ? HtmlToText(QStringView(page).mid(region.From, region.To - region.From)).simplified()
                : page.mid(region.From, region.To - region.From);
            if (value.isEmpty())
                return false;
            const TLeafKey key{path, kind};
            if (seen.contains(key))
                return false;
            seen.insert(key);
            TLeaf &leaf = leaves[key];
            if (leaf.Occurrences.isEmpty()) {
                // An element's values in the order a person reads them: its text, then its
                // link (after the text inside it).
                const TPageNode &n = FTree.Node(node);
                leaf.Order = (loose ? region.From : kind == TPickValue::Text ? n.Start : n.InnerEnd) - m.Start;
                leaf.Loose = loose;
            }
            leaf.Occurrences.append({k, node, region});
            ++leaf.Count;
            if (leaf.Values.size() < 4)
                leaf.Values.insert(value);
            // A label shows in the first entries already.
            if (k < 8 && leaf.LabelsBefore.size() < 3)
                leaf.LabelsBefore.insert(label());
            return true;
        };
        for (int i = member; i < FTree.Count() && FTree.Node(i).Start < ends.at(k); ++i) {
            const TPageNode &node = FTree.Node(i);
            if (FText.at(i) == 0 && node.Tag != u"img" && node.Tag != u"a")
                continue;
            // The path from the member down, or from the sibling after it that the entry
            // runs over ("+").
            QString path;
            int at = i;
            while (at >= 0 && at != member && FTree.Node(at).Parent != m.Parent) {
                path.prepend(u'/' + Step(at));
                at = FTree.Node(at).Parent;
            }
            if (at < 0)
                continue;
            if (at != member) {
                // Counted from the member on: the second <dd> after a <dt> is "+dd.[1]".
                const QList<int> &siblings = FTree.Node(m.Parent).Children;
                int nth = 0;
                for (int k2 = FIndex.at(member) + 1; k2 < FIndex.at(at); ++k2)
                    nth += FProposer.Key(siblings.at(k2)) == FProposer.Key(at) ? 1 : 0;
                path.prepend(u'+' + FProposer.Key(at) + u'[' + QString::number(nth) + u']');
            }
            const bool isLink = node.Tag == u"a" && FTree.Attribute(i, u"href").Found;
            if (isLink) {
                TPickProposer::TValueRegion region;
                if (FProposer.ValueRegion(i, TPickValue::Link, region))
                    add(path, TPickValue::Link, i, region, false, [&] { return TextBefore(i); });
            }
            if (node.Tag == u"img") {
                TPickProposer::TValueRegion region;
                if (FProposer.ValueRegion(i, TPickValue::Image, region))
                    add(path, TPickValue::Image, i, region, false, [&] { return TextBefore(i); });
            }
            if (i == member) {
                // The entry's own text: all of it when it holds no elements, else the text
                // before its first element (the text after each is taken below).
                const qsizetype to = node.Children.isEmpty() ? node.InnerEnd : FTree.Node(node.Children.first()).Start;
                if (visible(node.StartTagEnd, to))
                    add(node.Children.isEmpty() ? QString() : u"/^"_s, TPickValue::Text, i,
                        {node.StartTagEnd, to, false}, !node.Children.isEmpty(), [] { return QString(); });
                continue;
            }
            if (node.Parent == member) {
                const QList<int> &siblings = m.Children;
                const int index = FIndex.at(i);
                const qsizetype to = index + 1 < siblings.size() ? FTree.Node(siblings.at(index + 1)).Start : m.InnerEnd;
                if (visible(node.End, to))
                    add(path + u'~', TPickValue::Text, i, {node.End, to, false}, true, [&] { return FTree.Text(i); });
            }
            // A label ("价格：") before the values inside an element takes no value of its own. A
            // link's text is one value, also where all of it is in elements inside the link (a
            // name in <code> and what follows it, or the name alone).
            const QString own = FTree.OwnText(i);
            const bool takesText = own.isEmpty() ? isLink && FText.at(i) > 0 : !own.contains(u':') && !own.contains(u'：');
            if (node.Start >= covered && takesText
                && add(path, TPickValue::Text, i, {node.StartTagEnd, node.InnerEnd, false}, false, [&] { return TextBefore(i); }))
                covered = node.InnerEnd;
        }
    }
    return leaves;
}

QString TListScanner::HeaderCellName(int member, int node) const
{
    if (FTree.Node(member).Tag != u"tr")
        return {};
    int cell = node;
    while (cell >= 0 && FTree.Node(cell).Parent != member)
        cell = FTree.Node(cell).Parent;
    if (cell < 0)
        return {};
    const int column = int(FTree.Node(member).Children.indexOf(cell));
    int table = member;
    while (table >= 0 && FTree.Node(table).Tag != u"table")
        table = FTree.Node(table).Parent;
    if (table < 0)
        return {};
    for (int i = table + 1; i < FTree.Count() && FTree.Node(i).Start < FTree.Node(table).End; ++i) {
        if (FTree.Node(i).Tag != u"tr")
            continue;
        const QList<int> &cells = FTree.Node(i).Children;
        if (cells.isEmpty() || FTree.Node(cells.first()).Tag != u"th")
            continue;
        return column < cells.size() ? FTree.Text(cells.at(column)) : QString();
    }
    return {};
}

QString TListScanner::NameOf(int member, int node, const TLeaf &leaf, const QHash<TLeafKey, TLeaf> &leaves,
                             const TLeafKey &key) const
{
    if (const QString header = LabelName(HeaderCellName(member, node)); !header.isEmpty())
        return header;
    // A label in front of the field, the same in every entry.
    if (leaf.LabelsBefore.size() == 1)
        if (const QString label = LabelName(*leaf.LabelsBefore.cbegin()); !label.isEmpty())
            return label;
    // A link or image is named after the text it shows when that is named.
    if (key.Kind != TPickValue::Text) {
        const TLeaf text = leaves.value(TLeafKey{key.Path, TPickValue::Text});
        if (text.LabelsBefore.size() == 1)
            if (const QString label = LabelName(*text.LabelsBefore.cbegin()); !label.isEmpty())
                return label;
    }
    // The class of the field, or of the nearest element around it inside the entry.
    const int around = FTree.Node(member).Parent;
    for (int at = leaf.Loose ? FTree.Node(node).Parent : node; at >= 0 && at != member && at != around;
         at = FTree.Node(at).Parent) {
        const QString cls = FTree.AttributeValue(at, u"class").simplified().section(u' ', 0, 0);
        if (!cls.isEmpty() && cls.size() <= 24)
            return cls;
    }
    return {};
}

// Each member's whole text (up to where the next member begins) as one value, in place of the
// texts inside it: an entry that shows only its own text (a term of an index without a link
// of its own) then holds a field as its neighbours do, instead of ending the page's records.
void TListScanner::TakeWholeTexts(QHash<TLeafKey, TLeaf> &leaves, const QList<int> &members,
                                  const QList<qsizetype> &ends) const
{
    for (auto it = leaves.begin(); it != leaves.end();) {
        if (it.key().Kind == TPickValue::Text && !it.key().Path.startsWith(u'+'))
            it = leaves.erase(it);
        else
            ++it;
    }
    TLeaf whole;
    whole.Order = -1;
    for (qsizetype k = 0; k < members.size(); ++k) {
        const TPageNode &m = FTree.Node(members.at(k));
        const TPickProposer::TValueRegion region{m.StartTagEnd, std::max(m.StartTagEnd, std::min(m.InnerEnd, ends.at(k))),
                                                 false};
        const QString value = HtmlToText(QStringView(FTree.Source()).mid(region.From, region.To - region.From)).simplified();
        if (value.isEmpty())
            continue;
        whole.Occurrences.append({int(k), members.at(k), region});
        ++whole.Count;
        if (whole.Values.size() < 4)
            whole.Values.insert(value);
    }
    leaves.insert(TLeafKey{u"*"_s, TPickValue::Text}, whole);
}

// Whether the k-th member, which holds none of the fields, is an entry all the same: a row of
// one letter between the rows of an index, or an empty spacer, is not.
bool TListScanner::IsEntry(const QList<int> &members, qsizetype k) const
{
    const TPageNode &m = FTree.Node(members.at(k));
    const qsizetype end = k + 1 < members.size() ? std::min(m.InnerEnd, FTree.Node(members.at(k + 1)).Start) : m.InnerEnd;
    const QString text =
        HtmlToText(QStringView(FTree.Source()).mid(m.StartTagEnd, std::max<qsizetype>(0, end - m.StartTagEnd)));
    return std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); }) >= 2;
}

TExamined TListScanner::Examine(const TGroup &group, const QList<int> &firstFields, bool wholeText) const
{
    TExamined examined;
    TDetectedList &result = examined.List;
    const QString &page = FTree.Source();
    const TMarkerChoice marker = ChooseMarker(FTree, group.Members, firstFields, wholeText);
    result.Marker = marker.Marker;
    result.ElementKey = marker.ElementKey;
    result.Members = int(group.Members.size());
    if (marker.Marker.isEmpty())
        return examined;

    QList<qsizetype> ends;
    for (qsizetype k = 0; k < group.Members.size(); ++k) {
        qsizetype end = ExtentEnd(group.Members.at(k));
        if (k + 1 < group.Members.size())
            end = std::min(end, FTree.Node(group.Members.at(k + 1)).Start);
        ends.append(std::max(end, FTree.Node(group.Members.at(k)).StartTagEnd));
    }
    QHash<TLeafKey, TLeaf> leaves = Leaves(group.Members, marker.RecordStarts, ends);
    if (wholeText)
        TakeWholeTexts(leaves, group.Members, ends);
    const int members = int(group.Members.size());
    QList<TLeafKey> keys;
    for (auto it = leaves.cbegin(); it != leaves.cend(); ++it)
        if (it.value().Count * 2 >= members && it.value().Count >= 2 && it.value().Values.size() >= 2)
            keys.append(it.key());
    std::sort(keys.begin(), keys.end(), [&](const TLeafKey &a, const TLeafKey &b) {
        const TLeaf &x = leaves[a];
        const TLeaf &y = leaves[b];
        if (x.Order != y.Order)
            return x.Order < y.Order;
        if (a.Kind != b.Kind)
            return int(a.Kind) < int(b.Kind);
        return a.Path < b.Path;
    });

    TRecordGroup records;
    records.TextStart = marker.TextStart;
    records.TextEnd = marker.TextEnd;
    const QList<TRecordSpan> spans = FProposer.RecordsOf(records, marker.Marker);
    QList<QStringList> taken; // values of the fields kept, per member
    QSet<QString> names;
    QMap<QString, QString> textNames; // the names given to texts, by their place
    QList<int> firstField(members, -1); // per member, the element of the first field it holds
    int tried = 0;
    for (const TLeafKey &key : std::as_const(keys)) {
        if (result.Fields.size() == MaxFields || tried == 3 * MaxFields)
            break;
        const TLeaf &leaf = leaves[key];
        QList<TPickProposer::TValueRegion> places;
        QStringList values;
        int home = -1;
        int homeMember = -1;
        TPickProposer::TValueRegion own;
        values.resize(members);
        // A value that runs up to the next entry (an index term with sub-entries under it) shows
        // nothing after it that could end the cut: the cut is worked out on another entry.
        auto runsOn = [&](const TOccurrence &at) {
            return at.Member + 1 < members && at.Region.To >= FTree.Node(group.Members.at(at.Member + 1)).Start;
        };
        bool homeRunsOn = false;
        for (const TOccurrence &at : leaf.Occurrences) {
            const TPickProposer::TValueRegion &region = at.Region;
            places.append(region);
            values[at.Member] = key.Kind == TPickValue::Text
                ? HtmlToText(QStringView(page).mid(region.From, region.To - region.From)).simplified()
                : page.mid(region.From, region.To - region.From);
            if (region.To > region.From && (home < 0 || (homeRunsOn && !runsOn(at)))) {
                home = at.Node;
                homeMember = at.Member;
                homeRunsOn = runsOn(at);
                own = region;
            }
        }
        // The same values as a field already kept (a link's text and the text around it).
        if (home < 0 || taken.contains(values))
            continue;
        ++tried;
        const TCutProposal cut = FProposer.ProposeCutFor(spans, places, own, home);
        if (!cut.Found || cut.RightWithField * 5 < cut.WithField * 4)
            continue;
        taken.append(values);
        TDetectedField field;
        field.Kind = key.Kind;
        field.Start = cut.Start;
        field.End = cut.End;
        field.Filled = leaf.Count;
        field.Right = cut.RightWithField;
        field.Name = NameOf(group.Members.at(homeMember), home, leaf, leaves, key);
        // A link or image takes the name of the text it shows.
        if (key.Kind != TPickValue::Text && field.Name.isEmpty())
            for (auto it = textNames.cbegin(); it != textNames.cend() && field.Name.isEmpty(); ++it)
                if (it.key() == key.Path || it.key().startsWith(key.Path + u'/'))
                    field.Name = it.value();
        if (!field.Name.isEmpty() && key.Kind != TPickValue::Text)
            field.Name += key.Kind == TPickValue::Link ? u"链接"_s : u"图片"_s;
        if (field.Name.isEmpty() || names.contains(field.Name))
            field.Name = u"字段"_s + QString::number(result.Fields.size() + 1);
        names.insert(field.Name);
        if (key.Kind == TPickValue::Text)
            textNames.insert(key.Path, field.Name);
        result.Fields.append(field);
        for (const TOccurrence &at : leaf.Occurrences)
            if (firstField.at(at.Member) < 0 || FTree.Node(at.Node).Start < FTree.Node(firstField.at(at.Member)).Start)
                firstField[at.Member] = at.Node;
    }
    if (result.Fields.isEmpty())
        return examined;
    for (int k = 0; k < members; ++k) {
        if (firstField.at(k) < 0)
            continue;
        examined.Holding.append(group.Members.at(k));
        examined.FirstFields.append(firstField.at(k));
    }

    // What the run collects: its record loop over the text it reads.
    TFieldRules rules;
    rules.HasCutOrPattern = true;
    for (const TDetectedField &field : std::as_const(result.Fields)) {
        TFieldRule rule;
        rule.Kind = TFieldKind::Cut;
        rule.Name = field.Name;
        rule.Cut = TCutBounds{field.Start, field.End};
        rules.Fields.append(rule);
    }
    TRecordLoop loop(RunTextOf(page, marker.ElementKey), marker.Marker, rules);
    TCutRecord record;
    while (loop.Next(record))
        ++result.Records;
    result.Found = true;
    return examined;
}

TDetectedList TListScanner::Detect()
{
    const QList<TGroup> groups = RankGroups();
    TDetectedList best;
    double bestScore = -1;
    bool listSeen = false;
    auto consider = [&](TDetectedList list, double weight) {
        if (!list.Found)
            return;
        // Entries collected, the fields they give, and how much they look like a list.
        // Records beyond the entries are wrong ones (a row of letters taken for a record).
        const int collected = list.Records <= list.Members ? list.Records : std::max(0, 2 * list.Members - list.Records);
        const double score = weight * double(collected) / double(list.Members)
            * double(std::min<qsizetype>(list.Fields.size(), 4) + 2);
        // Of two levels that hold the same text (an entry and the block of its texts inside
        // it), the one that gives more fields is the whole entry, its pictures included.
        if (score > bestScore || (score == bestScore && list.Fields.size() > best.Fields.size())) {
            bestScore = score;
            best = std::move(list);
        }
    };
    for (const TGroup &group : groups) {
        listSeen = true;
        TExamined examined = Examine(group);
        const qsizetype holding = examined.Holding.size();
        const bool others = examined.List.Found && holding >= 3 && holding < group.Members.size();
        consider(std::move(examined.List), group.Weight);
        if (!others)
            continue;
        // Members that hold none of the fields are either no entries (a letter between the
        // rows of an index, an empty spacer row) or entries that show only their text (an
        // index term without a link of its own). The list without the first may find a
        // marker that the whole group could not; the second take their whole text as a field.
        QHash<int, int> fields;
        for (qsizetype k = 0; k < holding; ++k)
            fields.insert(examined.Holding.at(k), examined.FirstFields.at(k));
        TGroup entries;
        QList<int> firstFields;
        for (qsizetype k = 0; k < group.Members.size(); ++k) {
            const int m = group.Members.at(k);
            if (fields.contains(m) || IsEntry(group.Members, k)) {
                entries.Members.append(m);
                firstFields.append(fields.value(m, -1));
            }
        }
        entries.Weight = group.Weight * double(entries.Members.size()) / double(group.Members.size());
        const int count = int(entries.Members.size());
        // A rule that collects every entry beats a richer one that misses some: first the
        // entries that hold fields, whose marker may find the others too.
        TExamined some = Examine(TGroup{examined.Holding, group.Weight * double(holding) / double(group.Members.size())},
                                 examined.FirstFields);
        if (some.List.Found && some.List.Records == count) {
            some.List.Members = count;
            consider(std::move(some.List), entries.Weight);
            continue;
        }
        // Letter rows and terms without a link come between the items of lists and the rows
        // of tables; blocks that hold none of the fields are left out as before.
        if (count > holding && OneOf(FTree.Node(group.Members.first()).Tag, {u"li", u"tr", u"dt", u"dd"})) {
            TExamined every = Examine(entries, firstFields);
            const bool complete = every.List.Found && every.List.Records == count;
            consider(std::move(every.List), entries.Weight);
            consider(Examine(entries, {}, true).List, entries.Weight);
            if (complete)
                continue;
        }
        consider(std::move(some.List), group.Weight * double(holding) / double(group.Members.size()));
    }
    if (!best.Found) {
        best = TDetectedList();
        best.Kind = listSeen ? TDetectProblem::NoFields : TDetectProblem::NoList;
        best.Problem = listSeen ? u"页面中有重复的列表，但列表项中没有能用同一对开头和结尾字符串截取的字段"_s
                                : u"页面中没有找到重复的列表"_s;
        return best;
    }
    const int nextElement = FindNextPageElement(FTree);
    const TNextPageProposal next = nextElement >= 0 && TurnsToNextPageOfList(FTree, nextElement)
        ? ProposeNextPageKey(FTree, nextElement)
        : TNextPageProposal();
    if (next.Found)
        best.NextPage = next.Identifier;
    return best;
}

} // namespace

TDetectedList DetectList(const TPageTree &tree)
{
    return TListScanner(tree).Detect();
}

QString ShortfallText(int members, int records)
{
    if (records >= members)
        return {};
    return u"页面中有 %1 项，规则只截取到 %2 项"_s.arg(members).arg(records);
}

#include "ListDetect.h"

#include "NextPageKey.h"

#include <QHash>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Elements that frame a page rather than carry its content.
bool IsPageChrome(const TPageTree &tree, int node)
{
    const QString &tag = tree.Node(node).Tag;
    if (tag == u"nav" || tag == u"header" || tag == u"footer" || tag == u"aside" || tag == u"head"
        || tag == u"select" || tag == u"script" || tag == u"style")
        return true;
    const QString names = (tree.AttributeValue(node, u"class") + u' ' + tree.AttributeValue(node, u"id")).toLower();
    for (const QStringView word : {u"nav", u"menu", u"footer", u"header", u"breadcrumb", u"pagination", u"pager",
                                   u"sidebar", u"copyright"})
        if (names.contains(word))
            return true;
    return false;
}

bool CanBeRecord(const QString &tag)
{
    for (const QStringView t : {u"td", u"th", u"option", u"br", u"hr", u"script", u"style", u"meta", u"link",
                                u"input", u"source", u"col", u"param", u"area", u"wbr", u"img"})
        if (tag == t)
            return false;
    return true;
}

// A text near a field that names it: short, the same in every record, without digits.
bool LooksLikeLabel(const QString &text)
{
    if (text.isEmpty() || text.size() > 12)
        return false;
    bool letters = false;
    for (QChar c : text) {
        if (c.isDigit())
            return false;
        letters = letters || c.isLetter();
    }
    return letters;
}

QString LabelName(QString text)
{
    while (!text.isEmpty() && (text.endsWith(u':') || text.endsWith(u'：') || text.back().isSpace()))
        text.chop(1);
    return text.trimmed();
}

// One leaf of a record: a text, link or image the record shows, at a place (path) that the
// other records can be asked for.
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

struct TLeafStats
{
    int Count = 0;
    QSet<QString> Values;
    int Member = -1;   // the first member that holds it
    int Node = -1;     // the leaf in that member
    qsizetype Order = 0;
    QList<TPickProposer::TStep> Steps; // the path as the proposer follows it
};

struct TGroupScan
{
    QList<int> Members;
    QHash<TLeafKey, TLeafStats> Leaves;
    QList<TLeafKey> Fields;   // leaves most records fill with different values
    QHash<QString, QString> Labels; // path -> the same short text in most records
    long long Score = 0;
};

class TListScanner
{
public:
    explicit TListScanner(const TPageTree &tree) : FTree(tree), FProposer(tree)
    {
        FChrome.resize(tree.Count());
        for (int i = 0; i < tree.Count(); ++i) {
            const int parent = tree.Node(i).Parent;
            FChrome[i] = (parent >= 0 && FChrome.at(parent)) || IsPageChrome(tree, i);
        }
    }

    TDetectedList Detect();

private:
    TGroupScan Scan(const QList<int> &members) const;
    void Walk(int member, int node, const QString &path, qsizetype memberStart, TGroupScan &scan,
              QHash<TLeafKey, bool> &seen) const;
    QString NameOf(const TGroupScan &scan, const TLeafKey &leaf) const;
    QString HeaderCellName(int member, int leaf) const;

    const TPageTree &FTree;
    TPickProposer FProposer;
    QList<bool> FChrome;
};

void TListScanner::Walk(int member, int node, const QString &path, qsizetype memberStart, TGroupScan &scan,
                        QHash<TLeafKey, bool> &seen) const
{
    const TPageNode &n = FTree.Node(node);
    if (n.Tag == u"script" || n.Tag == u"style")
        return;
    auto add = [&](TPickValue kind, const QString &value) {
        if (value.isEmpty())
            return;
        const TLeafKey key{path, kind};
        if (seen.contains(key))
            return;
        seen.insert(key, true);
        TLeafStats &stats = scan.Leaves[key];
        if (stats.Count++ == 0) {
            stats.Member = member;
            stats.Node = node;
            stats.Order = n.Start - memberStart;
            stats.Steps = FProposer.PathFrom(member, node);
        }
        if (stats.Values.size() < 4)
            stats.Values.insert(value);
    };
    add(TPickValue::Text, FTree.OwnText(node));
    if (n.Tag == u"a")
        add(TPickValue::Link, FTree.AttributeValue(node, u"href"));
    if (n.Tag == u"img")
        add(TPickValue::Image, FTree.AttributeValue(node, u"src"));
    QHash<QString, int> nth;
    for (int child : n.Children) {
        const QString &key = FProposer.Key(child);
        const int index = nth[key]++;
        Walk(member, child, path + u'/' + key + u'[' + QString::number(index) + u']', memberStart, scan, seen);
    }
}

TGroupScan TListScanner::Scan(const QList<int> &members) const
{
    TGroupScan scan;
    scan.Members = members;
    for (int m : members) {
        QHash<TLeafKey, bool> seen;
        Walk(m, m, QString(), FTree.Node(m).Start, scan, seen);
    }
    const int most = int(members.size()) / 2 + 1;
    for (auto it = scan.Leaves.cbegin(); it != scan.Leaves.cend(); ++it) {
        if (it.value().Count < most)
            continue;
        if (it.value().Values.size() >= 2 || members.size() < 2)
            scan.Fields.append(it.key());
        else if (it.key().Kind == TPickValue::Text)
            scan.Labels.insert(it.key().Path, *it.value().Values.cbegin());
    }
    std::sort(scan.Fields.begin(), scan.Fields.end(), [&](const TLeafKey &a, const TLeafKey &b) {
        const TLeafStats &x = scan.Leaves[a];
        const TLeafStats &y = scan.Leaves[b];
        if (x.Order != y.Order)
            return x.Order < y.Order;
        return int(a.Kind) < int(b.Kind);
    });
    scan.Score = static_cast<long long>(members.size()) * scan.Fields.size();
    return scan;
}

QString TListScanner::HeaderCellName(int member, int leaf) const
{
    if (FTree.Node(member).Tag != u"tr")
        return {};
    int cell = leaf;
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

QString TListScanner::NameOf(const TGroupScan &scan, const TLeafKey &leaf) const
{
    const TLeafStats &stats = scan.Leaves.value(leaf);
    const QString header = HeaderCellName(stats.Member, stats.Node);
    if (LooksLikeLabel(LabelName(header)))
        return LabelName(header);
    // The record's own constant text just before the field, or around it.
    const int parent = FTree.Node(stats.Node).Parent;
    if (parent >= 0 && stats.Node != stats.Member) {
        const QList<int> &siblings = FTree.Node(parent).Children;
        const qsizetype at = siblings.indexOf(stats.Node);
        const QString parentPath = leaf.Path.left(leaf.Path.lastIndexOf(u'/'));
        if (at > 0) {
            const int before = siblings.at(at - 1);
            const QString &key = FProposer.Key(before);
            int nth = 0;
            for (qsizetype i = 0; i < at - 1; ++i)
                nth += FProposer.Key(siblings.at(i)) == key ? 1 : 0;
            const QString beforePath = parentPath + u'/' + key + u'[' + QString::number(nth) + u']';
            const QString label = LabelName(scan.Labels.value(beforePath));
            if (LooksLikeLabel(label))
                return label;
        }
        const QString label = LabelName(scan.Labels.value(parentPath));
        if (parent != stats.Member && LooksLikeLabel(label))
            return label;
    }
    return {};
}

TDetectedList TListScanner::Detect()
{
    TDetectedList result;
    TGroupScan best;
    for (int parent = 0; parent < FTree.Count(); ++parent) {
        if (FChrome.at(parent))
            continue;
        QHash<QString, QList<int>> byKey;
        for (int child : FTree.Node(parent).Children)
            if (CanBeRecord(FTree.Node(child).Tag) && !FChrome.at(child))
                byKey[FProposer.Key(child)].append(child);
        for (const QList<int> &members : std::as_const(byKey)) {
            if (members.size() < 2)
                continue;
            TGroupScan scan = Scan(members);
            if (scan.Score > best.Score)
                best = std::move(scan);
        }
    }
    if (best.Score == 0) {
        result.Problem = u"页面中没有找到重复的列表"_s;
        return result;
    }

    // The member holding most of the fields shows the list's shape best (a header row
    // shows none of them).
    int reference = best.Members.first();
    int most = -1;
    for (int member : std::as_const(best.Members)) {
        int held = 0;
        for (const TLeafKey &leaf : std::as_const(best.Fields))
            held += FProposer.Follow(member, best.Leaves.value(leaf).Steps) >= 0 ? 1 : 0;
        if (held > most) {
            most = held;
            reference = member;
        }
    }
    TRecordGroup group = FProposer.GroupAt(reference);
    result.Marker = group.Marker;
    result.Records = group.Records;
    result.Members = int(group.Members.size());
    QSet<QString> names;
    for (const TLeafKey &leaf : std::as_const(best.Fields)) {
        const TLeafStats &stats = best.Leaves.value(leaf);
        group.Level = stats.Member;
        const TCutProposal cut = FProposer.ProposeCut(group, group.Marker, stats.Node, leaf.Kind);
        if (!cut.Found || cut.Right * 2 < cut.Records)
            continue;
        TDetectedField field;
        field.Kind = leaf.Kind;
        field.Start = cut.Start;
        field.End = cut.End;
        field.Filled = cut.WithField;
        field.Right = cut.Right;
        field.Name = NameOf(best, leaf);
        if (!field.Name.isEmpty() && leaf.Kind != TPickValue::Text)
            field.Name += leaf.Kind == TPickValue::Link ? u"链接"_s : u"图片"_s;
        if (field.Name.isEmpty() || names.contains(field.Name))
            field.Name = u"字段"_s + QString::number(result.Fields.size() + 1);
        names.insert(field.Name);
        result.Fields.append(field);
    }
    if (result.Fields.isEmpty()) {
        result.Problem = u"列表中没有找到能截取的字段"_s;
        return result;
    }
    const TNextPageProposal next = ProposeNextPageKey(FTree, FindNextPageElement(FTree));
    if (next.Found)
        result.NextPage = next.Identifier;
    result.Found = true;
    return result;
}

} // namespace

TDetectedList DetectList(const TPageTree &tree)
{
    return TListScanner(tree).Detect();
}

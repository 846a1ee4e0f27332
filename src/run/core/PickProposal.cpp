/*
 * Proposes, from an element picked on a page, how to cut records and one field out of the page
 * text. Each element gets a key made of its tag and class. An element's place under a record
 * ancestor is a path of steps, each a key plus a count of earlier same-key siblings. The record
 * group is the ancestor level whose same-key siblings most often hold the same path. GroupAt
 * gathers the group's members and asks ChooseMarker for a record marker. ProposeCut finds the
 * field's region in every member and splits the page into records by the marker. ProposeCutFor
 * then scores candidate start and end texts by how many records each pair cuts right.
 */
#include "PickProposal.h"

#include "RecordMarker.h"
#include "TextMatch.h"

#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Records examined when candidates are ranked; the winner is then checked on all of them.
constexpr int RankingSample = 60;
// How far back (and forward) a cut text may reach for markup that makes it unique.
constexpr int MaxTokens = 8;
constexpr qsizetype MaxReach = 400;

// Elements with these tags are never taken as the record level in GroupOf.
bool IsCellTag(const QString &tag)
{
    return tag == u"td" || tag == u"th" || tag == u"html" || tag == u"body" || tag == u"head"
        || tag == u"tbody" || tag == u"thead" || tag == u"tfoot";
}

QStringView Trimmed(QStringView text)
{
    return text.trimmed();
}

} // namespace

// Each record runs from the end of one marker match to the start of the next, and the last one
// runs to the page's end. Text before the first match belongs to no record. An empty or absent
// marker gives the whole page as one record.
QList<TRecordSpan> SplitRecords(QStringView page, QStringView marker)
{
    QList<TRecordSpan> records;
    if (marker.isEmpty()) {
        records.append({0, page.size()});
        return records;
    }
    TTextMatch at = FindText(page, marker);
    if (!at.Found()) {
        records.append({0, page.size()});
        return records;
    }
    while (at.Found()) {
        const TTextMatch next = FindText(page, marker, at.End());
        records.append({at.End(), next.Found() ? next.At : page.size()});
        at = next;
    }
    return records;
}

TPickProposer::TPickProposer(const TPageTree &tree)
    : FTree(tree)
{
    // A key is the tag, a dot and the class value with blanks folded: <td class=" a  b"> gives
    // "td.a b", and an element without a class gives "td.".
    FKeys.reserve(tree.Count());
    for (int i = 0; i < tree.Count(); ++i)
        FKeys.append(tree.Node(i).Tag + u'.' + tree.AttributeValue(i, u"class").simplified());
}

// Without an exact start, returns the last element in start order that begins at or before offset
// and ends after it. That is the innermost element around offset, since a later-starting container
// is nested deeper. The loop stops at the first start past offset because starts ascend.
int TPickProposer::NodeAt(qsizetype offset) const
{
    const int exact = FTree.NodeStartingAt(offset);
    if (exact >= 0)
        return exact;
    int best = -1;
    for (int i = 0; i < FTree.Count(); ++i) {
        const TPageNode &n = FTree.Node(i);
        if (n.Start > offset)
            break;
        if (n.End > offset)
            best = i;
    }
    return best;
}

const QString &TPickProposer::Key(int node) const
{
    return FKeys.at(node);
}

// Builds the steps from ancestor down to node. Each nth counts earlier siblings with the same key.
// Returns an empty path when the walk reaches a top-level element without meeting ancestor, and
// also when node is ancestor itself.
QList<TPickProposer::TStep> TPickProposer::PathFrom(int ancestor, int node) const
{
    QList<TStep> path;
    for (int n = node; n != ancestor && n >= 0; n = FTree.Node(n).Parent) {
        const int parent = FTree.Node(n).Parent;
        if (parent < 0)
            return {};
        const QString key = Key(n);
        int nth = 0;
        for (int sibling : FTree.Node(parent).Children) {
            if (sibling == n)
                break;
            if (Key(sibling) == key)
                ++nth;
        }
        path.prepend({key, nth});
    }
    return path;
}

// Replays a path from another element; -1 as soon as a step's nth same-key child is missing. An
// empty path returns from.
int TPickProposer::Follow(int from, const QList<TStep> &path) const
{
    int at = from;
    for (const TStep &step : path) {
        int nth = 0;
        int found = -1;
        for (int child : FTree.Node(at).Children) {
            if (Key(child) != step.Key)
                continue;
            if (nth++ == step.Nth) {
                found = child;
                break;
            }
        }
        if (found < 0)
            return -1;
        at = found;
    }
    return at;
}

// Tries each level from the node up, skipping top-level elements and cell-like tags. A level
// scores the number of same-key siblings under its parent in which the same path is found. The
// winner needs at least two such siblings and a score above 1. Because a later level must score
// strictly higher, ties keep the inner level. For example, ten sibling rows of which nine hold the
// path give a score of 9.
TRecordGroup TPickProposer::GroupOf(int node) const
{
    int bestLevel = -1;
    int bestScore = 1;
    for (int level = node; level >= 0; level = FTree.Node(level).Parent) {
        const int parent = FTree.Node(level).Parent;
        if (parent < 0 || IsCellTag(FTree.Node(level).Tag))
            continue;
        const QList<TStep> path = PathFrom(level, node);
        const QString key = Key(level);
        int score = 0;
        int siblings = 0;
        for (int sibling : FTree.Node(parent).Children) {
            if (Key(sibling) != key)
                continue;
            ++siblings;
            if (Follow(sibling, path) >= 0)
                ++score;
        }
        if (siblings >= 2 && score > bestScore) {
            bestScore = score;
            bestLevel = level;
        }
    }
    if (bestLevel < 0)
        return {};
    return GroupAt(bestLevel);
}

// Members are gathered from the whole page, not only the level's siblings. Each has the level's
// tag and key, a parent with the same key, and does not start inside the previous member.
TRecordGroup TPickProposer::GroupAt(int level) const
{
    TRecordGroup group;
    group.Level = level;
    const QString key = Key(level);
    const int parent = FTree.Node(level).Parent;
    const QString parentKey = parent < 0 ? QString() : Key(parent);
    const QSet<QString> shape = ChildKeys(level);
    qsizetype lastEnd = -1;
    for (int i = 0; i < FTree.Count(); ++i) {
        const TPageNode &n = FTree.Node(i);
        if (n.Start < lastEnd || n.Tag != FTree.Node(level).Tag || Key(i) != key)
            continue;
        if ((n.Parent < 0 ? QString() : Key(n.Parent)) != parentKey)
            continue;
        // A header row beside the data rows has their tag but not their shape; a record
        // missing some optional parts still shares most of them.
        const QSet<QString> other = ChildKeys(i);
        const qsizetype common = QSet<QString>(shape).intersect(other).size();
        const qsizetype all = QSet<QString>(shape).unite(other).size();
        // A member needs at least two fifths of the two shapes' keys in common. For {a,b,c}
        // against {a,b,d,e}, 2 of 5 keys are common and the member stays; 1 of 5 would drop it.
        // When neither element has children, the member stays.
        if (all > 0 && common * 5 < all * 2)
            continue;
        group.Members.append(i);
        lastEnd = n.End;
    }
    // The group's marker, text range and record counts are all taken from ChooseMarker's answer
    // over the members.
    const TMarkerChoice marker = ChooseMarker(FTree, group.Members);
    group.Marker = marker.Marker;
    group.ElementKey = marker.ElementKey;
    group.TextStart = marker.TextStart;
    group.TextEnd = marker.TextEnd;
    group.Records = marker.Records;
    group.MatchingRecords = marker.Good;
    return group;
}

QSet<QString> TPickProposer::ChildKeys(int node) const
{
    QSet<QString> keys;
    for (int child : FTree.Node(node).Children)
        keys.insert(Key(child));
    return keys;
}

// Text uses the node itself. A link is the nearest a with href among the node and its ancestors.
// An image is the node itself when it is an img with src. Otherwise, exactly one such element
// inside the node stands for it, and two or more give -1. Descendants are found by scanning later
// indexes while their starts lie before the node's end.
int TPickProposer::ValueNode(int node, TPickValue value) const
{
    if (node < 0)
        return -1;
    if (value == TPickValue::Text)
        return node;
    const QString tag = value == TPickValue::Link ? u"a"_s : u"img"_s;
    const QStringView attribute = value == TPickValue::Link ? u"href" : u"src";
    for (int n = node; n >= 0 && value == TPickValue::Link; n = FTree.Node(n).Parent)
        if (FTree.Node(n).Tag == tag && FTree.Attribute(n, attribute).Found)
            return n;
    if (FTree.Node(node).Tag == tag && FTree.Attribute(node, attribute).Found)
        return node;
    // One of them inside the picked element stands for it.
    int found = -1;
    const TPageNode &outer = FTree.Node(node);
    for (int i = node + 1; i < FTree.Count() && FTree.Node(i).Start < outer.End; ++i) {
        if (FTree.Node(i).Tag == tag && FTree.Attribute(i, attribute).Found) {
            if (found >= 0)
                return -1;
            found = i;
        }
    }
    return found;
}

// Offers appear in the order text, link, image, each only when the node has that kind of value.
QList<TPickValue> TPickProposer::Offers(int node) const
{
    QList<TPickValue> offers;
    if (node < 0)
        return offers;
    if (!FTree.Text(node).isEmpty())
        offers.append(TPickValue::Text);
    if (ValueNode(node, TPickValue::Link) >= 0)
        offers.append(TPickValue::Link);
    if (ValueNode(node, TPickValue::Image) >= 0)
        offers.append(TPickValue::Image);
    return offers;
}

// A text value's region is the element's inner markup and is marked inexact. An attribute value's
// region is the value between its quotes and is exact. allowEmpty also accepts empty text or an
// empty attribute value.
bool TPickProposer::ValueRegion(int node, TPickValue value, TValueRegion &region, bool allowEmpty) const
{
    if (node < 0)
        return false;
    if (value == TPickValue::Text) {
        const TPageNode &n = FTree.Node(node);
        if (!allowEmpty && FTree.Text(node).isEmpty())
            return false;
        region = {n.StartTagEnd, n.InnerEnd, false};
        return true;
    }
    const TPageTree::TAttribute attr = FTree.Attribute(node, value == TPickValue::Link ? u"href" : u"src");
    if (!attr.Found || (!allowEmpty && attr.ValueEnd <= attr.ValueStart))
        return false;
    region = {attr.ValueStart, attr.ValueEnd, true};
    return true;
}

// Moves left from at over blanks and whole tags, including end tags and comments, without passing
// floor; it stops at text. In "x</b> <i>V", starting at V returns the position just after x.
qsizetype TPickProposer::MarkupBefore(qsizetype at, qsizetype floor) const
{
    const QString &s = FTree.Source();
    qsizetype pos = at;
    for (;;) {
        while (pos > floor && IsMarkupSpace(s.at(pos - 1)))
            --pos;
        if (pos <= floor || s.at(pos - 1) != u'>')
            return pos;
        const qsizetype lt = s.lastIndexOf(u'<', pos - 1);
        if (lt < floor || lt + 1 >= s.size())
            return pos;
        const QChar c = s.at(lt + 1);
        if (!c.isLetter() && c != u'/' && c != u'!')
            return pos;
        pos = lt;
    }
}

// Mirror of MarkupBefore: moves right over blanks and whole tags, stopping at text, at a '<' that
// does not open a tag, or where a tag would reach ceiling.
qsizetype TPickProposer::MarkupAfter(qsizetype at, qsizetype ceiling) const
{
    const QString &s = FTree.Source();
    qsizetype pos = at;
    for (;;) {
        while (pos < ceiling && IsMarkupSpace(s.at(pos)))
            ++pos;
        if (pos + 1 >= ceiling || s.at(pos) != u'<')
            return pos;
        const QChar c = s.at(pos + 1);
        if (!c.isLetter() && c != u'/' && c != u'!')
            return pos;
        const qsizetype gt = s.indexOf(u'>', pos);
        if (gt < 0 || gt >= ceiling)
            return pos;
        pos = gt + 1;
    }
}

// Splits only the group's text range, or from its start to the page's end when no end is set, then
// shifts the records back to page offsets.
QList<TRecordSpan> TPickProposer::RecordsOf(const TRecordGroup &group, const QString &marker) const
{
    const qsizetype end = group.TextEnd > group.TextStart ? group.TextEnd : FTree.Source().size();
    QList<TRecordSpan> records =
        SplitRecords(QStringView(FTree.Source()).mid(group.TextStart, end - group.TextStart), marker);
    for (TRecordSpan &record : records) {
        record.Begin += group.TextStart;
        record.End += group.TextStart;
    }
    return records;
}

// The path from the record level to the value's element is replayed in every member to find that
// member's value region. An empty marker argument falls back to the group's own marker.
TCutProposal TPickProposer::ProposeCut(const TRecordGroup &group, const QString &marker, int node, TPickValue value) const
{
    TCutProposal proposal;
    const int valueNode = ValueNode(node, value);
    TValueRegion own;
    if (!ValueRegion(valueNode, value, own)) {
        proposal.Problem = u"所选元素没有这种值"_s;
        return proposal;
    }
    if (group.Level < 0 || !FTree.IsInside(valueNode, group.Level)) {
        proposal.Problem = u"所选元素不在重复的记录中"_s;
        return proposal;
    }
    const QList<TStep> path = PathFrom(group.Level, valueNode);
    QList<TValueRegion> places;
    for (int member : group.Members) {
        TValueRegion region;
        // An empty cell in another record is that record's (empty) value.
        if (ValueRegion(Follow(member, path), value, region, true))
            places.append(region);
    }
    return ProposeCutFor(RecordsOf(group, marker.isEmpty() ? group.Marker : marker), places, own, valueNode);
}

TCutProposal TPickProposer::ProposeCutFor(const QList<TRecordSpan> &records, const QList<TValueRegion> &places,
                                          const TValueRegion &own, int valueNode) const
{
    TCutProposal proposal;
    const QString &page = FTree.Source();
    proposal.Records = int(records.size());
    // Finds the last record beginning at or before at, which relies on records being sorted and
    // disjoint. Returns -1 when at lies before the first record or past that record's end.
    auto recordOf = [&](qsizetype at) -> int {
        const auto it = std::upper_bound(records.begin(), records.end(), at,
                                         [](qsizetype a, const TRecordSpan &r) { return a < r.Begin; });
        if (it == records.begin())
            return -1;
        const int k = int(it - records.begin()) - 1;
        return at < records.at(k).End ? k : -1;
    };

    // Where the field lies in each record, as the group's other members hold it.
    struct TWhere
    {
        bool Has = false;
        TValueRegion Region;
        qsizetype Lower = 0, Upper = 0; // the cut may end and restart within markup only
    };
    QList<TWhere> where(records.size());
    // Only the first region in each record counts, and regions spilling past their record's end
    // are dropped.
    for (const TValueRegion &region : places) {
        const int k = recordOf(region.From);
        if (k < 0 || where[k].Has || region.To > records.at(k).End)
            continue;
        TWhere &w = where[k];
        w.Has = true;
        w.Region = region;
        // An exact region bounds the cut at the value itself. A text region lets the start and end
        // texts fall anywhere in the markup and blanks around it.
        w.Lower = region.Exact ? region.From : MarkupBefore(region.From, records.at(k).Begin);
        w.Upper = region.Exact ? region.To : MarkupAfter(region.To, records.at(k).End);
        if (region.Exact) {
            // This absorbs at most one blank: after one step, Upper no longer equals To. With a
            // value ending at 50 and a blank at 50, Upper becomes 51.
            while (w.Upper < records.at(k).End && IsMarkupSpace(page.at(w.Upper)) && w.Upper == region.To)
                ++w.Upper;
        }
        ++proposal.WithField;
    }
    // The picked record must hold its own field region; otherwise no texts can be tested against
    // it.
    const int home = recordOf(own.From);
    if (home < 0 || !where[home].Has) {
        proposal.Problem = u"所选元素不在首记录起始标识分出的记录中"_s;
        return proposal;
    }
    const TRecordSpan homeRecord = records.at(home);

    // Start texts: whole tokens of markup (tags, runs of text) ending where the value, or
    // the markup just before it, begins.
    QList<qsizetype> ends;
    // Start texts end at the value's start and, for text values, at each tag boundary in the
    // markup before it back to Lower.
    if (own.Exact) {
        ends.append(own.From);
    } else {
        ends.append(own.From);
        for (qsizetype pos = own.From; pos > where[home].Lower;) {
            const qsizetype lt = page.lastIndexOf(u'<', pos - 1);
            if (lt < where[home].Lower)
                break;
            ends.append(lt);
            pos = lt;
        }
    }
    // Steps back one token at a time: a tag when the previous character is '>', otherwise a run of
    // text back to the last '>'. It takes at most MaxTokens tokens within MaxReach characters and
    // never passes the record's start. Each token's start, after leading blanks, begins a
    // candidate that runs to end.
    auto tokenStartsBefore = [&](qsizetype end) {
        QList<qsizetype> startsList;
        qsizetype pos = end;
        while (startsList.size() < MaxTokens && pos > homeRecord.Begin && end - pos < MaxReach) {
            qsizetype start;
            if (page.at(pos - 1) == u'>') {
                start = page.lastIndexOf(u'<', pos - 1);
            } else {
                start = page.lastIndexOf(u'>', pos - 1) + 1;
            }
            start = std::max(start, homeRecord.Begin);
            if (start >= pos)
                break;
            pos = start;
            while (pos < end && IsMarkupSpace(page.at(pos)))
                ++pos;
            if (pos < end)
                startsList.append(pos);
            pos = start;
        }
        return startsList;
    };
    // Whole tokens first; then, where no start text of whole tokens fits every record, the
    // ends of the tag just before the value (a tag whose attributes differ from record to
    // record still ends alike).
    QList<QStringList> startTiers(2);
    auto addStart = [&](int tier, qsizetype q, qsizetype end) {
        const QString text = Trimmed(QStringView(page).mid(q, end - q)).toString();
        if (!text.isEmpty() && !startTiers[0].contains(text) && !startTiers[1].contains(text))
            startTiers[tier].append(text);
    };
    for (qsizetype end : ends) {
        QList<qsizetype> from = tokenStartsBefore(end);
        // For attribute values, each position after a blank inside the value's own tag also begins
        // a start text, such as href=" or class="x" href=".
        if (own.Exact) {
            // Inside the value's own tag, an attribute may begin the start text.
            for (qsizetype i = own.From - 1; i > FTree.Node(valueNode).Start; --i)
                if (IsMarkupSpace(page.at(i - 1)) && !IsMarkupSpace(page.at(i)))
                    from.prepend(i);
        }
        for (qsizetype q : from)
            addStart(0, q, end);
        // The second tier holds every suffix of the tag just before end, up to 100 characters. For
        // <td class="r7">, these are >, then ">, then 7">, and so on. addStart drops duplicates
        // across both tiers.
        if (end > homeRecord.Begin && page.at(end - 1) == u'>') {
            const qsizetype lt = std::max(homeRecord.Begin, page.lastIndexOf(u'<', end - 1));
            for (qsizetype q = end - 1; q > lt && end - q <= MaxReach / 4; --q)
                addStart(1, q, end);
        }
    }

    QList<int> sample;
    const int n = int(records.size());
    // With 150 records the step is 2, so every other record is sampled; with 119 or fewer, every
    // record is sampled.
    const int step = std::max(1, n / RankingSample);
    for (int k = 0; k < n; k += step)
        if (k != home)
            sample.append(k);
    sample.append(home); // last, where the ranking looks for it

    // The start text's end in record k, or -1 when it is absent; Ok tells whether that is right.
    struct TStartCheck
    {
        qsizetype After = -1;
        bool Ok = false;
    };
    // Uses the first occurrence of start in the record. A record without the field is right only
    // when start is absent. A record with it is right only when start ends between Lower and the
    // value's start.
    auto checkStart = [&](const QString &start, int k) {
        const TRecordSpan r = records.at(k);
        const qsizetype at = QStringView(page).mid(r.Begin, r.End - r.Begin).indexOf(start);
        TStartCheck check;
        check.After = at < 0 ? -1 : r.Begin + at + start.size();
        const TWhere &w = where.at(k);
        if (!w.Has)
            check.Ok = at < 0;
        else
            check.Ok = at >= 0 && check.After >= w.Lower && check.After <= w.Region.From;
        return check;
    };
    // A missing end text cuts to the record's end. The cut is right when it falls between the
    // value's end and Upper.
    auto checkEnd = [&](const QString &end, int k, qsizetype after) {
        const TWhere &w = where.at(k);
        if (!w.Has)
            return after < 0;
        if (after < 0)
            return false;
        const TRecordSpan r = records.at(k);
        const qsizetype at = QStringView(page).mid(after, r.End - after).indexOf(end);
        const qsizetype cut = at < 0 ? r.End : after + at;
        return cut >= w.Region.To && cut <= w.Upper;
    };

    // End texts: whole tokens from where the value, or the markup just after it, ends.
    QList<qsizetype> begins;
    // End texts begin at the value's end and, for text values, at each tag after it up to Upper.
    begins.append(own.To);
    if (!own.Exact) {
        for (qsizetype pos = own.To; pos < where[home].Upper;) {
            const qsizetype lt = page.indexOf(u'<', pos);
            if (lt < 0 || lt >= where[home].Upper)
                break;
            if (lt > own.To)
                begins.append(lt);
            const qsizetype gt = page.indexOf(u'>', lt);
            if (gt < 0)
                break;
            pos = gt + 1;
        }
    }
    QStringList endTexts;
    for (qsizetype b : begins) {
        qsizetype pos = b;
        while (pos < homeRecord.End && IsMarkupSpace(page.at(pos)))
            ++pos;
        // Grows each end text token by token. Within the first 100 characters, a tag also yields
        // the prefixes ending at each unquoted blank inside it. An exact value's first token is
        // its closing quote alone.
        for (int t = 0; t < MaxTokens && pos < homeRecord.End && pos - b < MaxReach; ++t) {
            qsizetype next;
            if (page.at(pos) == u'<') {
                next = page.indexOf(u'>', pos);
                next = next < 0 ? homeRecord.End : next + 1;
                // A tag whose later attributes differ from record to record still begins
                // alike: its name and first attributes end the value too.
                if (pos - b < MaxReach / 4) {
                    QChar quote;
                    for (qsizetype q = pos + 1; q < next - 1; ++q) {
                        const QChar c = page.at(q);
                        if (!quote.isNull()) {
                            quote = c == quote ? QChar() : quote;
                        } else if (c == u'"' || c == u'\'') {
                            quote = c;
                        } else if (IsMarkupSpace(c)) {
                            const QString text = Trimmed(QStringView(page).mid(b, q - b)).toString();
                            if (!text.isEmpty() && !endTexts.contains(text))
                                endTexts.append(text);
                        }
                    }
                }
            } else if (own.Exact && pos == b) {
                next = pos + 1; // the closing quote alone
            } else {
                next = page.indexOf(u'<', pos);
                if (next < 0)
                    next = homeRecord.End;
            }
            next = std::min(next, homeRecord.End);
            const QString text = Trimmed(QStringView(page).mid(b, next - b)).toString();
            if (!text.isEmpty() && !endTexts.contains(text))
                endTexts.append(text);
            pos = next;
        }
    }

    // The pair that is right in most records; on a tie the one that cuts closest around the
    // value (less markup between the texts and the value to go wrong on another page), then
    // the shorter. The two are chosen together: a start text that ends early leaves markup
    // before the value in which a short end text would be found too soon.
    QString bestStart, bestEnd;
    int bestScore = -1;
    qsizetype bestSlack = 0;
    // Counts the characters between the start text's end and the value, plus those between the
    // value and the cut. A start ending at 100, a value at 104 to 110 and a cut at 112 give 4 + 2
    // = 6.
    auto slackOf = [&](const QString &end, qsizetype after) {
        const qsizetype at = QStringView(page).mid(after, homeRecord.End - after).indexOf(end);
        const qsizetype cut = at < 0 ? homeRecord.End : after + at;
        return (own.From - after) + (cut - own.To);
    };
    // Right everywhere and tight around the value: nothing can do better.
    auto perfect = [&] { return bestScore == int(sample.size()) && bestSlack == 0; };
    // The second tier is tried only when no first-tier start already scored every sampled record.
    for (const QStringList &tier : std::as_const(startTiers)) {
        if (bestScore == int(sample.size()))
            break;
        for (const QString &start : tier) {
            if (perfect())
                break;
            QList<TStartCheck> checks;
            int startsRight = 0;
            for (int k : sample) {
                checks.append(checkStart(start, k));
                startsRight += checks.last().Ok ? 1 : 0;
            }
            // A start is skipped when its start checks alone already score below the best pair.
            if (startsRight < bestScore || !checks.last().Ok)
                continue; // the last check is the picked record's, which must come out right
            for (const QString &end : std::as_const(endTexts)) {
                int score = 0;
                for (qsizetype i = 0; i < sample.size(); ++i)
                    score += (checks.at(i).Ok && checkEnd(end, sample.at(i), checks.at(i).After)) ? 1 : 0;
                // Pairs that cut the picked record wrongly are dropped, and among equal scores the
                // smaller slack wins, then the shorter pair.
                if (!checkEnd(end, home, checks.last().After) || score < bestScore)
                    continue;
                const qsizetype slack = slackOf(end, checks.last().After);
                const bool closer = slack < bestSlack
                    || (slack == bestSlack && start.size() + end.size() < bestStart.size() + bestEnd.size());
                if (score > bestScore || closer) {
                    bestScore = score;
                    bestStart = start;
                    bestEnd = end;
                    bestSlack = slack;
                }
            }
        }
    }
    if (bestStart.isEmpty() || bestEnd.isEmpty()) {
        proposal.Problem = u"找不到能在记录中截取这个字段的开头和结尾字符串"_s;
        return proposal;
    }

    proposal.Found = true;
    proposal.Start = bestStart;
    proposal.End = bestEnd;
    // The final count covers every record, not only the sample. Right includes records without the
    // field that the texts rightly skip; RightWithField counts only records that hold it.
    for (int k = 0; k < n; ++k) {
        const TStartCheck s = checkStart(bestStart, k);
        if (s.Ok && checkEnd(bestEnd, k, s.After)) {
            ++proposal.Right;
            proposal.RightWithField += where.at(k).Has ? 1 : 0;
        }
    }
    return proposal;
}

// offset counts from the root's start. An element of that tag starting exactly there is taken
// first. Otherwise the element of that tag whose start lies nearest, within 200 characters, is
// taken, the earlier one on a tie, or -1 when none lies that close.
int LocatePickedElement(const TPageTree &tree, qsizetype offset, const QString &tag)
{
    const int root = tree.Root();
    if (root < 0 || offset < 0)
        return -1;
    const qsizetype at = tree.Node(root).Start + offset;
    const int exact = tree.NodeStartingAt(at);
    if (exact >= 0 && tree.Node(exact).Tag == tag)
        return exact;
    constexpr qsizetype Near = 200;
    int best = -1;
    qsizetype bestDistance = Near + 1;
    for (int i = 0; i < tree.Count(); ++i) {
        const qsizetype distance = std::abs(tree.Node(i).Start - at);
        if (tree.Node(i).Tag == tag && distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

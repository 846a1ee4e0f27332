/*
 * Reads, checks and writes a tree of categories and rules stored as one "maintree" name=value line
 * in a UTF-8 file. The value is a comma list of items, each with its level, type, name and ID
 * joined by Separator. Loading parses the items in order, stops at the first one that fails, and
 * passes the rest through ArrangeTreeItems, which leaves FItems in pre-order with each level at
 * most one more than the level of the item before. Parent, SubtreeEnd, Children and the editing
 * methods derive the tree from that layout. CheckBytes reads the same bytes but collects every
 * problem, each with its item number and byte offset.
 */
#include "RuleTree.h"

#include "CommaList.h"
#include "SafeFile.h"

#include <QFile>
#include <QStringDecoder>
#include <optional>

using namespace Qt::StringLiterals;

const QString TRuleTree::Separator = u"#@@!#"_s;

namespace {

// The UTF-8 byte-order mark, written at the start of every file and skipped when reading.
const QByteArray Utf8Mark("\xEF\xBB\xBF");
const QString ValueName = u"maintree"_s;

QString TextBefore(const QString &text, const QString &delimiter)
{
    const qsizetype at = text.indexOf(delimiter);
    return at < 0 ? text : text.left(at);
}

QString TextAfter(const QString &text, const QString &delimiter)
{
    const qsizetype at = text.indexOf(delimiter);
    // With no delimiter, both TextBefore and TextAfter give the whole text, so a missing part
    // repeats the text left over: "0#@@!#1#@@!#A" parses with name A and ID A.
    return at < 0 ? text : text.mid(at + delimiter.size());
}

// A whole decimal integer as the conversion the file was always read with accepts it:
// leading blanks, an optional sign, digits, nothing after them.
std::optional<int> ParseDecimal(const QString &text)
{
    // Only spaces are skipped; any other blank where the digits should start, such as a tab, makes
    // the text no integer. " 12" gives 12, while "" and "12a" give none.
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    bool ok = false;
    const QStringView digits = QStringView(text).mid(i);
    if (digits.isEmpty() || digits.front().isSpace())
        return std::nullopt;
    const int value = digits.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

QString NotAnInteger(const QString &text)
{
    return u"'%1' is not a valid integer value"_s.arg(text);
}

struct TParsedItem
{
    std::optional<TRuleTreeItem> Item;
    QString Error;
};

TParsedItem ParseItem(const QString &itemText)
{
    // Only level and type must be integers; name and ID take whatever text is there, so parsing
    // fails only on those two.
    const QString &sep = TRuleTree::Separator;
    const QString levelText = TextBefore(itemText, sep);
    QString rest = TextAfter(itemText, sep);
    const std::optional<int> level = ParseDecimal(levelText);
    if (!level)
        return {std::nullopt, NotAnInteger(levelText)};
    const QString typeText = TextBefore(rest, sep);
    rest = TextAfter(rest, sep);
    const std::optional<int> type = ParseDecimal(typeText);
    if (!type)
        return {std::nullopt, NotAnInteger(typeText)};
    TRuleTreeItem item;
    item.Level = *level;
    item.AType = *type;
    item.Name = TextBefore(rest, sep);
    rest = TextAfter(rest, sep);
    item.ID = TextBefore(rest, sep);
    return {item, {}};
}

// The "maintree" value of a name=value text, read as the file always was: lines split at
// any line break, the first line whose name matches without regard to case.
struct TMainTreeLine
{
    bool Found = false;
    QString Value;
    qsizetype ValueByteOffset = 0; // where the value starts in the file
};

TMainTreeLine FindMainTree(const QByteArray &bytes)
{
    // A leading mark is dropped before splitting, and base adds its three bytes back so offsets
    // count from the file's first byte.
    const bool marked = bytes.startsWith(Utf8Mark);
    const QByteArray body = marked ? bytes.mid(Utf8Mark.size()) : bytes;
    const qsizetype base = marked ? Utf8Mark.size() : 0;
    qsizetype lineStart = 0;
    while (lineStart < body.size()) {
        qsizetype lineEnd = lineStart;
        // CR, LF and NUL each end a line; a CR directly followed by LF is stepped over as one
        // break.
        while (lineEnd < body.size() && body.at(lineEnd) != '\r' && body.at(lineEnd) != '\n' && body.at(lineEnd) != '\0')
            ++lineEnd;
        const QByteArray line = body.mid(lineStart, lineEnd - lineStart);
        const qsizetype eq = line.indexOf('=');
        // The name before "=" is compared whole, without trimming, so " maintree=" does not match,
        // and the first matching line wins. For a marked file whose first line is "maintree=x",
        // the value offset is 3 + 9 = 12.
        if (eq >= 0 && QString::fromUtf8(line.left(eq)).compare(ValueName, Qt::CaseInsensitive) == 0)
            return {true, QString::fromUtf8(line.mid(eq + 1)), base + lineStart + eq + 1};
        lineStart = lineEnd;
        if (lineStart < body.size() && body.at(lineStart) == '\r' && lineStart + 1 < body.size() && body.at(lineStart + 1) == '\n')
            lineStart += 2;
        else if (lineStart < body.size())
            ++lineStart;
    }
    return {};
}

// Where each item starts in the file, found by looking for its written form in order. An
// item the writer would have written differently (the reader is lenient) gets -1.
QList<qsizetype> ItemOffsets(const TMainTreeLine &line, const QStringList &items)
{
    QList<qsizetype> offsets;
    qsizetype from = 0;
    for (const QString &item : items) {
        // Each item is searched in the form WriteCommaList would write it alone, quoting included,
        // starting after the previous match, so equal items get successive places.
        const QString written = item.isEmpty() ? QString() : WriteCommaList({item});
        const qsizetype at = written.isEmpty() ? -1 : line.Value.indexOf(written, from);
        if (at < 0) {
            offsets.append(-1);
            continue;
        }
        // The match is a character index in the decoded value; encoding the text before it to
        // UTF-8 turns it into a byte count, and the value's own offset is then added.
        offsets.append(line.ValueByteOffset + line.Value.left(at).toUtf8().size());
        from = at + written.size();
    }
    return offsets;
}

} // namespace

ERuleTreeError::ERuleTreeError(const QString &message, int item, qsizetype byteOffset)
    : std::runtime_error(message.toStdString()), FMessage(message), FItem(item), FByteOffset(byteOffset)
{
}

QList<TRuleTreeItem> ArrangeTreeItems(const QList<TRuleTreeItem> &items)
{
    // Built as a real tree first: a skipped level can hang an item under a node that is no
    // longer the last one, so the order of the file is not always the tree's pre-order.
    struct TNode
    {
        TRuleTreeItem Item;
        int Depth = 0;
        QList<int> Children;
    };
    QList<TNode> nodes;
    QList<int> roots;
    int previousParent = -1;
    for (const TRuleTreeItem &item : items) {
        int parent = -1;
        // A level-0 item is always a root. Any other item hangs under the latest node whose depth
        // is one less than its level, or, when there is none, under the parent of the item before
        // it.
        if (item.Level != 0) {
            parent = previousParent;
            for (int i = int(nodes.size()) - 1; i >= 0; --i) {
                if (nodes.at(i).Depth == item.Level - 1) {
                    parent = i;
                    break;
                }
            }
        }
        // Depth is recomputed from the parent, so skipped levels close up: levels 0 then 2 give a
        // second root at depth 0, because no node is at depth 1 and the first item had no parent.
        TNode node{item, parent < 0 ? 0 : nodes.at(parent).Depth + 1, {}};
        nodes.append(node);
        const int index = int(nodes.size()) - 1;
        if (parent < 0)
            roots.append(index);
        else
            nodes[parent].Children.append(index);
        previousParent = parent;
    }
    // With levels 0 (A), 1 (B), 0 (C), 2 (D), D hangs under B, so the walk below gives A, B, D, C
    // rather than the file's order.
    QList<TRuleTreeItem> ordered;
    ordered.reserve(nodes.size());
    // Roots and children are pushed in reverse so that the first of each is popped first, keeping
    // file order among siblings; each item's level becomes its depth.
    QList<int> stack(roots.crbegin(), roots.crend());
    while (!stack.isEmpty()) {
        const int index = stack.takeLast();
        TRuleTreeItem item = nodes.at(index).Item;
        item.Level = nodes.at(index).Depth;
        ordered.append(item);
        const QList<int> &children = nodes.at(index).Children;
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            stack.append(*it);
    }
    return ordered;
}

TRuleTree::TLoadResult TRuleTree::LoadFromBytes(const QByteArray &bytes)
{
    // The tree is emptied first, so a text with no maintree line loads as an empty tree with the
    // default result.
    FItems.clear();
    TLoadResult result;
    const TMainTreeLine line = FindMainTree(bytes);
    if (!line.Found)
        return result;
    const QStringList texts = ReadCommaList(line.Value);
    QList<TRuleTreeItem> read;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const TParsedItem parsed = ParseItem(texts.at(i));
        if (!parsed.Item) {
            result.Complete = false;
            result.Error = parsed.Error;
            result.FailedItem = int(i) + 1;
            // Items before the failing one are kept and arranged; FailedItem is one-based, and the
            // offset comes from the same search CheckBytes makes, limited to the items up to the
            // failing one.
            result.FailedOffset = ItemOffsets(line, texts.mid(0, i + 1)).constLast();
            break;
        }
        read.append(*parsed.Item);
    }
    FItems = ArrangeTreeItems(read);
    return result;
}

TRuleTree::TLoadResult TRuleTree::LoadFromFile(const QString &path)
{
    // A missing file gives an empty tree, not an error.
    if (!QFile::exists(path)) {
        FItems.clear();
        return {};
    }
    return LoadFromBytes(ReadWholeFile(path));
}

QList<ERuleTreeError> TRuleTree::CheckBytes(const QByteArray &bytes)
{
    QList<ERuleTreeError> problems;
    const bool marked = bytes.startsWith(Utf8Mark);
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)QString(decoder(marked ? bytes.mid(Utf8Mark.size()) : bytes));
    if (decoder.hasError())
        problems.append(ERuleTreeError(u"the file is not valid UTF-8"_s, 0, -1));
    // An empty file is not reported for a missing mark; problems with the whole file carry item 0.
    if (!marked && !bytes.isEmpty())
        problems.append(ERuleTreeError(u"the file does not begin with the UTF-8 byte-order mark"_s, 0, 0));
    const TMainTreeLine line = FindMainTree(bytes);
    if (!line.Found)
        return problems;
    const QStringList texts = ReadCommaList(line.Value);
    const QList<qsizetype> offsets = ItemOffsets(line, texts);
    QList<TRuleTreeItem> read;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const int number = int(i) + 1;
        const TParsedItem parsed = ParseItem(texts.at(i));
        if (!parsed.Item) {
            // An item that does not parse is reported and skipped, so later level checks compare
            // with the last item that parsed.
            problems.append(ERuleTreeError(parsed.Error, number, offsets.at(i)));
            continue;
        }
        const TRuleTreeItem &item = *parsed.Item;
        if (item.AType != Category && item.AType != Rule)
            problems.append(ERuleTreeError(u"type %1 is neither 1 (category) nor 2 (rule)"_s.arg(item.AType), number, offsets.at(i)));
        // A level may go at most one deeper than the item before it, so the first item must be 0.
        if (item.Level < 0 || item.Level > (read.isEmpty() ? 0 : read.constLast().Level + 1))
            problems.append(ERuleTreeError(u"level %1 does not follow the item before it"_s.arg(item.Level), number, offsets.at(i)));
        if (item.ID.trimmed().isEmpty())
            problems.append(ERuleTreeError(u"the item has no id"_s, number, offsets.at(i)));
        for (qsizetype j = 0; j < read.size(); ++j) {
            // IDs compare exactly, case included, and empty IDs are not compared; only the first
            // earlier duplicate is reported.
            if (!item.ID.isEmpty() && read.at(j).ID == item.ID) {
                problems.append(ERuleTreeError(u"id %1 is used by item %2 as well"_s.arg(item.ID).arg(j + 1), number, offsets.at(i)));
                break;
            }
        }
        // ParseItem accepts fewer or more separators, so the count is checked here.
        if (texts.at(i).count(Separator) != 3)
            problems.append(ERuleTreeError(u"the item has %1 separators instead of 3"_s.arg(texts.at(i).count(Separator)), number, offsets.at(i)));
        // An item with problems still counts as read for the checks of the items after it.
        read.append(item);
    }
    return problems;
}

QString TRuleTree::CleanName(const QString &name)
{
    QString cleaned = name;
    // Line breaks are removed because a CR or LF in a name would end the maintree line when the
    // file is read again.
    cleaned.remove(u'\r');
    cleaned.remove(u'\n');
    return TrimText(cleaned);
}

QString TRuleTree::ItemText(const TRuleTreeItem &item)
{
    return QString::number(item.Level) % Separator % QString::number(item.AType) % Separator % CleanName(item.Name)
        % Separator % item.ID;
}

QByteArray TRuleTree::ToBytes() const
{
    QStringList texts;
    texts.reserve(FItems.size());
    for (const TRuleTreeItem &item : FItems)
        texts.append(ItemText(item));
    // The mark is written even for an empty tree, so such a file is just its three bytes and reads
    // back as an empty tree.
    QByteArray bytes = Utf8Mark;
    const QString value = WriteCommaList(texts);
    // An empty value is no line at all, as a name=value list drops a name set to nothing.
    if (!value.isEmpty())
        bytes += (ValueName % u'=' % value % u"\r\n").toUtf8();
    return bytes;
}

void TRuleTree::SaveToFile(const QString &path) const
{
    WriteFileAtomically(path, ToBytes());
}

int TRuleTree::Parent(int index) const
{
    const int level = FItems.at(index).Level;
    // The parent is the nearest earlier item with a smaller level; a level-0 item has none and
    // gives -1.
    for (int i = index - 1; i >= 0; --i)
        if (FItems.at(i).Level < level)
            return i;
    return -1;
}

int TRuleTree::SubtreeEnd(int index) const
{
    const int level = FItems.at(index).Level;
    // The result is one past the last descendant: with levels 0, 1, 2, 1, 0, SubtreeEnd(1) is 3
    // and SubtreeEnd(0) is 4.
    int end = index + 1;
    while (end < FItems.size() && FItems.at(end).Level > level)
        ++end;
    return end;
}

QList<int> TRuleTree::Children(int index) const
{
    QList<int> children;
    // A negative index lists the roots over the whole list. Jumping by SubtreeEnd skips
    // grandchildren, so with levels 0, 1, 2, 1, 0, Children(0) gives 1 and 3.
    int i = index < 0 ? 0 : index + 1;
    const int end = index < 0 ? int(FItems.size()) : SubtreeEnd(index);
    while (i < end) {
        children.append(i);
        i = SubtreeEnd(i);
    }
    return children;
}

int TRuleTree::IndexOfId(const QString &id) const
{
    // The first exact match wins, case included.
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems.at(i).ID == id)
            return i;
    return -1;
}

int TRuleTree::AddChild(int parent, int aType, const QString &name, const QString &id)
{
    TRuleTreeItem item{parent < 0 ? 0 : FItems.at(parent).Level + 1, aType, name, id};
    // The item goes at the end of the parent's subtree, making it the last child; with no parent
    // it is appended at level 0. Items from that index on move down by one.
    const int at = parent < 0 ? int(FItems.size()) : SubtreeEnd(parent);
    FItems.insert(at, item);
    return at;
}

void TRuleTree::Remove(int index)
{
    // Removes the item together with all its descendants as one range.
    FItems.remove(index, SubtreeEnd(index) - index);
}

QList<TRuleTreeItem> TRuleTree::Subtree(int index) const
{
    QList<TRuleTreeItem> items = FItems.mid(index, SubtreeEnd(index) - index);
    const int base = FItems.at(index).Level;
    // Levels are made relative to the subtree's root, which gets 0, so InsertSubtree can put the
    // range under any parent.
    for (TRuleTreeItem &item : items)
        item.Level -= base;
    return items;
}

int TRuleTree::InsertSubtree(int parent, const QList<TRuleTreeItem> &relativeItems)
{
    const int at = parent < 0 ? int(FItems.size()) : SubtreeEnd(parent);
    // Levels are shifted to one below the parent, or left as given at the top level. The items go
    // in as one block after the parent's last descendant, and the returned index is the block's
    // first item.
    const int base = parent < 0 ? 0 : FItems.at(parent).Level + 1;
    QList<TRuleTreeItem> items = relativeItems;
    for (TRuleTreeItem &item : items)
        item.Level += base;
    for (qsizetype i = 0; i < items.size(); ++i)
        FItems.insert(at + i, items.at(i));
    return at;
}

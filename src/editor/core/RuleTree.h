#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>

// One node of the rule library as "MainData.ini" keeps it. Level is the node's depth in
// the tree as built (0 for a top-level node), not necessarily the level the file claimed:
// an item that skips a level is attached to the parent of the item before it.
struct TRuleTreeItem
{
    int Level = 0;
    int AType = 1; // 1 = category, 2 = rule
    QString Name;
    QString ID;

    bool IsRule() const { return AType == 2; }
    friend bool operator==(const TRuleTreeItem &, const TRuleTreeItem &) = default;
};

// A "MainData.ini" item that could not be read. Item counts from 1; ByteOffset is where the
// item starts in the file, or -1 when that cannot be told.
class ERuleTreeError : public std::runtime_error
{
public:
    ERuleTreeError(const QString &message, int item, qsizetype byteOffset);
    const QString &Message() const { return FMessage; }
    int Item() const { return FItem; }
    qsizetype ByteOffset() const { return FByteOffset; }

private:
    QString FMessage;
    int FItem;
    qsizetype FByteOffset;
};

// The rule library's tree without any widget: the main window, the rule picker and the
// command-line tool all read and write "MainData.ini" through it. Items are kept in
// pre-order with their depths, so a node's subtree is the run of items after it that are
// deeper than it.
class TRuleTree
{
public:
    static constexpr int Category = 1;
    static constexpr int Rule = 2;
    static const QString Separator; // "#@@!#"

    struct TLoadResult
    {
        bool Complete = true;   // false: an item could not be read and loading stopped there
        QString Error;          // the conversion error, as the standard error dialog shows it
        int FailedItem = 0;     // 1-based number of the item that stopped loading
        qsizetype FailedOffset = -1;
    };

    const QList<TRuleTreeItem> &Items() const { return FItems; }
    int Count() const { return int(FItems.size()); }
    const TRuleTreeItem &At(int index) const { return FItems.at(index); }
    bool IsEmpty() const { return FItems.isEmpty(); }

    // Replaces the tree with the items of a "MainData.ini" image. Loading stops at the first
    // item whose level or type is not a decimal integer; the items before it stay.
    TLoadResult LoadFromBytes(const QByteArray &bytes);
    // A missing file leaves the tree empty and counts as complete.
    TLoadResult LoadFromFile(const QString &path);
    // Strict reading for checks: every malformed item is reported, none stops the walk.
    static QList<ERuleTreeError> CheckBytes(const QByteArray &bytes);

    QByteArray ToBytes() const;
    void SaveToFile(const QString &path) const;

    // The item text as stored: level, type, cleaned name and id joined by the separator.
    static QString ItemText(const TRuleTreeItem &item);
    // A name as stored: CR and LF removed, then trimmed.
    static QString CleanName(const QString &name);

    // Tree navigation over the pre-order list; -1 stands for "no node".
    int Parent(int index) const;
    int SubtreeEnd(int index) const; // one past the last item of index's subtree
    QList<int> Children(int index) const; // index -1: the top-level nodes
    int IndexOfId(const QString &id) const; // exact id, first in tree order
    bool HasChildren(int index) const { return SubtreeEnd(index) > index + 1; }

    // Editing. AddChild appends as the last child of parent (-1: last top-level node) and
    // returns the new item's index. Remove takes the node with its subtree. InsertSubtree puts
    // items whose levels are relative to their first item (0) as the last child of parent.
    int AddChild(int parent, int aType, const QString &name, const QString &id);
    void Remove(int index);
    QList<TRuleTreeItem> Subtree(int index) const; // levels made relative to index
    int InsertSubtree(int parent, const QList<TRuleTreeItem> &relativeItems);
    void Clear() { FItems.clear(); }
    void SetItems(const QList<TRuleTreeItem> &items) { FItems = items; }

private:
    QList<TRuleTreeItem> FItems;
};

// Builds a pre-order list with real depths from items whose levels may skip, by the rule of
// "MainData.ini": a level-L item goes under the most recent node of depth L-1, or, when
// there is none, under the parent of the item before it.
QList<TRuleTreeItem> ArrangeTreeItems(const QList<TRuleTreeItem> &items);

#pragma once

#include <QStyledItemDelegate>
#include <QTreeWidget>

class TRuleTree;

// The rule library's tree view. Every node carries its kind (1 category, 2 rule) and its
// id, the node information the library keeps for it. A drag always moves the selected
// node; where it may land and what the drop does are decided by the main window through
// the two hooks.
class TRuleTreeView : public QTreeWidget
{
    Q_OBJECT
public:
    enum TNodeRole { RoleAType = Qt::UserRole + 1, RoleID };

    explicit TRuleTreeView(QWidget *parent = nullptr);

    static int NodeType(const QTreeWidgetItem *node);
    static QString NodeID(const QTreeWidgetItem *node);
    // A new node with its node information and its image (0 category, 1 rule).
    static QTreeWidgetItem *NewNode(int aType, const QString &name, const QString &id);
    QTreeWidgetItem *SelectedNode() const;
    // The data type of the view's own node drags.
    QString NodeMimeType() const { return mimeTypes().value(0); }

    // Fills the view from a tree; every category shows its children.
    void Fill(const TRuleTree &tree);
    // The nodes in pre-order with their depths.
    TRuleTree ToTree() const;
    // Appends items (levels relative to 0) under parent, or at the top level when null; the
    // first new node, or null.
    QTreeWidgetItem *AddItems(QTreeWidgetItem *parent, const TRuleTree &items);

    static QIcon CategoryIcon();
    static QIcon RuleIcon();

signals:
    // The hooks of a drag: whether a drop on target is accepted, and the drop itself.
    void DragOverNode(QTreeWidgetItem *target, bool &accept);
    void DropOnNode(QTreeWidgetItem *target);

protected:
    bool IsNodeDrag(const QMimeData *data) const;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

// Draws a node whose parent is a rule in grey.
class TRuleTreeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static const QColor Grey;
    // Whether the node is drawn grey: its parent is a rule.
    static bool DrawnGrey(const QModelIndex &index);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

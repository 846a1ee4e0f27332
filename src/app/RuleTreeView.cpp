/*
 * Shows the rule library as a QTreeWidget whose items carry a node type and an id in two data
 * roles, and converts between it and a TRuleTree, a flat pre-order list of items with depth
 * levels. Fill and AddItems build items from such a list, and ToTree reads them back in the same
 * order. Drags are accepted only in the view's own format. Where a node may land and what a drop
 * does are left to listeners of DragOverNode and DropOnNode. A delegate draws the children of
 * rules in grey.
 */
#include "RuleTreeView.h"

#include "RuleTree.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>

using namespace Qt::StringLiterals;

const QColor TRuleTreeDelegate::Grey(128, 128, 128);

namespace {

// Small drawn images, so that the tree does not depend on the style's icon set.
QIcon DrawnIcon(bool rule)
{
    // Drawn on a transparent 16 by 16 pixmap: a rule is a page with three text lines, a category a
    // folder with a tab.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (rule) {
        painter.setPen(QColor(60, 90, 140));
        painter.setBrush(QColor(235, 242, 252));
        painter.drawRect(3, 1, 10, 14);
        painter.drawLine(5, 5, 11, 5);
        painter.drawLine(5, 8, 11, 8);
        painter.drawLine(5, 11, 9, 11);
    } else {
        painter.setPen(QColor(170, 120, 20));
        painter.setBrush(QColor(250, 210, 100));
        painter.drawRect(1, 4, 14, 10);
        painter.drawRect(1, 2, 6, 3);
    }
    return QIcon(pixmap);
}

} // namespace

TRuleTreeView::TRuleTreeView(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(u"TV"_s);
    setHeaderHidden(true);
    setColumnCount(1);
    setIndentation(19);
    setUniformRowHeights(true);
    setStyleSheet(u"QTreeView::item { height: 20px; }"_s);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the edit key starts editing, so a double click stays free for the main window's run
    // command.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Drags move by default, but the actual move is left to the DropOnNode listener.
    setDefaultDropAction(Qt::MoveAction);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setItemDelegate(new TRuleTreeDelegate(this));
    // The column is as wide as the longest name, with a scroll bar where the panel is narrower.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

QIcon TRuleTreeView::CategoryIcon()
{
    // Drawn once on the first call and reused for every node.
    static const QIcon icon = DrawnIcon(false);
    return icon;
}

QIcon TRuleTreeView::RuleIcon()
{
    static const QIcon icon = DrawnIcon(true);
    return icon;
}

int TRuleTreeView::NodeType(const QTreeWidgetItem *node)
{
    // A null node gives type 0 and an empty id.
    return node ? node->data(0, RoleAType).toInt() : 0;
}

QString TRuleTreeView::NodeID(const QTreeWidgetItem *node)
{
    return node ? node->data(0, RoleID).toString() : QString();
}

QTreeWidgetItem *TRuleTreeView::NewNode(int aType, const QString &name, const QString &id)
{
    auto *node = new QTreeWidgetItem(QStringList{name});
    node->setData(0, RoleAType, aType);
    node->setData(0, RoleID, id);
    node->setIcon(0, aType == TRuleTree::Category ? CategoryIcon() : RuleIcon());
    // Every node can be renamed, dragged, and dropped onto.
    node->setFlags(node->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    return node;
}

QTreeWidgetItem *TRuleTreeView::SelectedNode() const
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    // With single selection at most one item is selected; null when none is.
    return selected.isEmpty() ? nullptr : selected.first();
}

QTreeWidgetItem *TRuleTreeView::AddItems(QTreeWidgetItem *parent, const TRuleTree &tree)
{
    // The last node made on each depth: a node's parent is the last one a level up.
    QList<QTreeWidgetItem *> last;
    QTreeWidgetItem *first = nullptr;
    for (const TRuleTreeItem &item : tree.Items()) {
        QTreeWidgetItem *node = NewNode(item.AType, item.Name, item.ID);
        // Example: levels 0, 1, 1, 0, 1 put A under parent, B and C under A, D under parent and E
        // under D. An item more than one level deeper than the one before has no owner in last and
        // goes to the top level.
        QTreeWidgetItem *owner = item.Level == 0 ? parent : last.value(item.Level - 1);
        if (owner)
            owner->addChild(node);
        else
            addTopLevelItem(node);
        // Resizing drops the deeper entries, so a later item cannot attach to a node from an
        // earlier branch.
        last.resize(item.Level + 1);
        last[item.Level] = node;
        if (!first)
            first = node;
    }
    return first;
}

void TRuleTreeView::Fill(const TRuleTree &tree)
{
    // Repaints are held off while the view is cleared and rebuilt.
    setUpdatesEnabled(false);
    clear();
    AddItems(nullptr, tree);
    // Each category opens by one level, so every category shows its children; a rule with
    // children stays closed.
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if (NodeType(*it) == TRuleTree::Category)
            (*it)->setExpanded(true);
    setUpdatesEnabled(true);
}

TRuleTree TRuleTreeView::ToTree() const
{
    QList<TRuleTreeItem> items;
    // The iterator needs a non-const widget, hence the const_cast; items are visited in pre-order,
    // matching Fill and AddItems.
    for (QTreeWidgetItemIterator it(const_cast<TRuleTreeView *>(this)); *it; ++it) {
        int level = 0;
        // Depth is the number of ancestors: 0 at the top level.
        for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
            ++level;
        items.append({level, NodeType(*it), (*it)->text(0), NodeID(*it)});
    }
    TRuleTree tree;
    tree.SetItems(items);
    return tree;
}

bool TRuleTreeView::IsNodeDrag(const QMimeData *data) const
{
    // Only the tree's own node drags count; files or text dragged in from outside do not.
    return data && data->hasFormat(NodeMimeType());
}

void TRuleTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    if (IsNodeDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TRuleTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    bool accept = false;
    if (IsNodeDrag(event->mimeData()))
        emit DragOverNode(target, accept);
    // accept stays false unless a listener sets it, which a listener can do only through a direct
    // connection.
    if (accept)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TRuleTreeView::dropEvent(QDropEvent *event)
{
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    // The view must not move anything itself: the drop moves the selected node.
    event->setDropAction(Qt::IgnoreAction);
    // Foreign drops are accepted too, but they emit nothing.
    event->accept();
    if (IsNodeDrag(event->mimeData()))
        emit DropOnNode(target);
}

bool TRuleTreeDelegate::DrawnGrey(const QModelIndex &index)
{
    const QModelIndex parent = index.parent();
    // Grey only when a parent exists and is a rule, so top-level nodes are never grey.
    return parent.isValid() && parent.data(TRuleTreeView::RoleAType).toInt() == TRuleTree::Rule;
}

void TRuleTreeDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (DrawnGrey(index)) {
        option->palette.setColor(QPalette::Text, Grey);
        // Setting HighlightedText as well keeps the node grey while it is selected.
        option->palette.setColor(QPalette::HighlightedText, Grey);
    }
}

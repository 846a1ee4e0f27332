/*
 * Shows the rule library's tree in a single-selection dialog and returns the chosen rule. SelectRW
 * creates the form, has LoadTree fill it from MainData.ini, and runs it modally. The OK button
 * accepts only when a rule node, not a category, is selected, and SelectRW then reads that node's
 * id and caption back. Each node carries its type and id in item data roles.
 */
#include "SelectDialogUnit.h"

#include "ProgramFolder.h"
#include "PubStringUnit.h"
#include "RuleTree.h"
#include "TalPubFuncUnit.h"

#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TSelectDialogFrm::TSelectDialogFrm(QWidget *parent)
    : QDialog(parent), TBaseFrm(this)
{
    setObjectName(u"SelectDialogFrm"_s);
    setWindowTitle(u"选择"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(u"RzToolbar1"_s);
    btnOK = new QToolButton(toolBar);
    btnOK->setObjectName(u"btnOK"_s);
    btnOK->setText(u"确定"_s);
    toolBar->addWidget(btnOK);
    layout->addWidget(toolBar);

    TV = new QTreeWidget(this);
    TV->setObjectName(u"TV"_s);
    TV->setHeaderHidden(true);
    TV->setColumnCount(1);
    TV->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(TV, 1);

    connect(btnOK, &QToolButton::clicked, this, &TSelectDialogFrm::btnOKClick);
}

TSelectDialogFrm::~TSelectDialogFrm()
{
    DestroyForm();
}

void TSelectDialogFrm::AddOthLanguage(TeLanguage *fl)
{
    TBaseFrm::AddOthLanguage(fl);
    // The message btnOKClick shows when no rule node is selected.
    fl->AddConst(u"BefRw"_s, u"请先选择一个任务后继续！"_s);
}

int TSelectDialogFrm::NodeType(const QTreeWidgetItem *node)
{
    return node->data(0, RoleAType).toInt();
}

QString TSelectDialogFrm::NodeID(const QTreeWidgetItem *node)
{
    return node->data(0, RoleID).toString();
}

QTreeWidgetItem *TSelectDialogFrm::SelectedNode() const
{
    const QList<QTreeWidgetItem *> selected = TV->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void TSelectDialogFrm::LoadTree(const QString &ID)
{
    // The tree is cleared first, so a file that fails to load leaves it empty when EConvertError
    // is thrown.
    TV->clear();
    TRuleTree tree;
    const TRuleTree::TLoadResult loaded = tree.LoadFromFile(ProgramFile(u"MainData.ini"_s));
    if (!loaded.Complete)
        throw EConvertError(loaded.Error);

    const QIcon categoryIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon ruleIcon = style()->standardIcon(QStyle::SP_FileIcon);
    QList<QTreeWidgetItem *> nodes;
    nodes.reserve(tree.Count());
    for (int i = 0; i < tree.Count(); ++i) {
        const TRuleTreeItem &item = tree.At(i);
        const int parent = tree.Parent(i);
        // Items are built in the tree's order and indexed the same way in nodes, so a parent must
        // come before its children for nodes.at(parent) to exist. A negative parent makes a
        // top-level item.
        auto *node = parent < 0 ? new QTreeWidgetItem(TV) : new QTreeWidgetItem(nodes.at(parent));
        node->setText(0, item.Name);
        node->setIcon(0, item.IsRule() ? ruleIcon : categoryIcon);
        node->setData(0, RoleAType, item.AType);
        node->setData(0, RoleID, item.ID);
        nodes.append(node);
    }
    TV->expandAll();

    // A blank ID, or one not found in the tree, leaves nothing selected.
    if (!DelphiTrim(ID).isEmpty()) {
        const int index = tree.IndexOfId(ID);
        if (index >= 0) {
            TV->setCurrentItem(nodes.at(index));
            nodes.at(index)->setSelected(true);
        }
    }
}

bool TSelectDialogFrm::SelectRW(QString &ID, QString &AName)
{
    auto form = CreateForm<TSelectDialogFrm>();
    form->LoadTree(ID);
    if (form->exec() != QDialog::Accepted)
        return false;
    const QTreeWidgetItem *node = form->SelectedNode();
    // In this file only btnOKClick calls accept, and only with a rule node selected, so node is
    // set here.
    ID = NodeID(node);
    AName = node->text(0);
    return true;
}

void TSelectDialogFrm::btnOKClick()
{
    const QTreeWidgetItem *node = SelectedNode();
    // An empty selection or a category keeps the dialog open with a prompt.
    if (!node || NodeType(node) != TRuleTree::Rule) {
        TPub::MsgBox(FL->GetConst(u"BefRw"_s, true));
        return;
    }
    accept();
}

void TSelectDialogFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // After the base show, the frame, window border included, is centred on the primary screen's
    // available area. Without a primary screen the position is left as it is.
    if (const QScreen *screen = QApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

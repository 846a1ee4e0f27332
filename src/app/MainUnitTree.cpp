// The rule library of the main window: the tree, its commands, its file and the windows
// opened from it.

#include "MainUnit.h"

#include "CommaList.h"
#include "EditorUnit.h"
#include "ProgramFolder.h"
#include "RuleFile.h"
#include "RuleStore.h"
#include "RuleTree.h"
#include "RuleTreeView.h"
#include "ResultStore.h"
#include "RunWindowFactory.h"
#include "SafeFile.h"
#include "StoreError.h"
#include "TalPubFuncUnit.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// Shown when a command needs a node below the top level and none is selected.
const QString SelectRuleFirst = u"请先选择一个规则后继续！"_s;

// The tree's single file: the load, every save and the .bak backup all use this path.
QString TreeFile()
{
    return ProgramFile(u"MainData.ini"_s);
}

// Picks the text an error carries: Message() for the store and rule-file error types, otherwise
// what() read as UTF-8.
QString ErrorText(const std::exception &e)
{
    if (const auto *store = dynamic_cast<const TStoreError *>(&e))
        return store->Message();
    if (const auto *file = dynamic_cast<const ERuleFileError *>(&e))
        return file->Message();
    return QString::fromUtf8(e.what());
}

} // namespace

// Places the view in Panel1 and wires its signals and the commands' actions. A double click runs
// the selected rule through N6Click, because the view starts in-place editing only on the edit
// key.
void TMainFrm::SetUpTree()
{
    TV = new TRuleTreeView(Panel1);
    Panel1->layout()->addWidget(TV);
    connect(TV, &QWidget::customContextMenuRequested, this, &TMainFrm::TVContextPopup);
    connect(TV, &QTreeWidget::itemDoubleClicked, this, [this] { N6Click(); });
    connect(TV, &QTreeWidget::itemChanged, this, &TMainFrm::TVEdited);
    connect(TV, &TRuleTreeView::DragOverNode, this, &TMainFrm::TVDragOver);
    connect(TV, &TRuleTreeView::DropOnNode, this, &TMainFrm::TVDragDrop);

    connect(N6, &QAction::triggered, this, &TMainFrm::N6Click);
    connect(f2, &QAction::triggered, this, &TMainFrm::f2Click);
    connect(N4, &QAction::triggered, this, &TMainFrm::N4Click);
    connect(n10, &QAction::triggered, this, &TMainFrm::n10Click);
    connect(N11, &QAction::triggered, this, &TMainFrm::N11Click);
    connect(N17, &QAction::triggered, this, &TMainFrm::N17Click);
    connect(f1, &QAction::triggered, this, &TMainFrm::f1Click);
    connect(N3, &QAction::triggered, this, &TMainFrm::N3Click);
    connect(N5, &QAction::triggered, this, &TMainFrm::N5Click);
    connect(w2, &QAction::triggered, this, &TMainFrm::w2Click);
    connect(N14, &QAction::triggered, this, &TMainFrm::N14Click);
    connect(N13, &QAction::triggered, this, &TMainFrm::N13Click);

    // Gives the chosen path, or an empty string when the dialog is cancelled or nothing is
    // selected; the export and import commands stop on empty.
    FChooseRuleFile = [this](bool save) {
        QFileDialog &dialog = RuleFileDialog(save);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };
}

// Save and open each get one dialog, kept in SaveDialog1 or OpenDialog1 and reused on later calls;
// the reference to the member pointer lets a new dialog be stored straight into it.
QFileDialog &TMainFrm::RuleFileDialog(bool save)
{
    // Made on first use: a dialog's own widgets are not texts of this window.
    QFileDialog *&dialog = save ? SaveDialog1 : OpenDialog1;
    if (!dialog) {
        dialog = new QFileDialog(this, QString(), QString(), TRuleFile::Filter);
        dialog->setObjectName(save ? u"SaveDialog1"_s : u"OpenDialog1"_s);
        if (save) {
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            // A name typed without a suffix gets .cjz.
            dialog->setDefaultSuffix(u"cjz"_s);
            // Overwriting is asked with the window's own FileExist text.
            dialog->setOption(QFileDialog::DontConfirmOverwrite);
        } else {
            // Only an existing file can be picked for import.
            dialog->setFileMode(QFileDialog::ExistingFile);
        }
    }
    return *dialog;
}

void TMainFrm::TVContextPopup(const QPoint &pos)
{
    // A right click selects the node under the pointer before the menu opens.
    if (QTreeWidgetItem *node = TV->itemAt(pos))
        TV->setCurrentItem(node);
    // customContextMenuRequested gives the position in viewport coordinates, so it is mapped from
    // the viewport, not from the view.
    PopupMenu1->popup(TV->viewport()->mapToGlobal(pos));
}

void TMainFrm::SaveTreeToFile()
{
    // The view is disabled while the tree is written and enabled again on both the normal and the
    // exception path; the exception is then rethrown to the caller.
    TV->setEnabled(false);
    try {
        const TRuleTree tree = TV->ToTree();
        if (FLoadIncomplete && QFileInfo::exists(TreeFile())) {
            // The file could not be read to its end; what was after the bad item is not in
            // the tree, so the file is kept as it was before it is replaced.
            const QString backup = TreeFile() + u".bak"_s;
            WriteFileAtomically(backup, ReadWholeFile(TreeFile()));
            // Cleared before the write so only the first save after a bad load makes the backup;
            // later saves must not overwrite it with the shortened tree.
            FLoadIncomplete = false;
            tree.SaveToFile(TreeFile());
            TPub::MsgBox(u"规则库文件未能完整读取，保存前原文件已备份为[%1]。"_s.arg(QDir::toNativeSeparators(backup)));
        } else {
            tree.SaveToFile(TreeFile());
        }
    } catch (...) {
        TV->setEnabled(true);
        throw;
    }
    TV->setEnabled(true);
}

void TMainFrm::LoadTreeFromFile()
{
    TRuleTree tree;
    const TRuleTree::TLoadResult result = tree.LoadFromFile(TreeFile());
    // Filling creates items, so FUpdatingTree keeps TVEdited from saving while the view is half
    // built.
    FUpdatingTree = true;
    TV->Fill(tree);
    FUpdatingTree = false;
    // Remembered so the next SaveTreeToFile backs up the file before replacing it.
    FLoadIncomplete = !result.Complete;
    if (!result.Complete)
        TPub::MsgErrBox(result.Error);
}

// Only std::exception is caught; anything else passes through. Returns true when the command
// finished without throwing.
bool TMainFrm::RunGuarded(const std::function<void()> &command)
{
    // What the application's error dialog does for a command that fails: show the error,
    // keep the window.
    try {
        command();
        return true;
    } catch (const std::exception &e) {
        TPub::MsgErrBox(ErrorText(e));
    }
    return false;
}

// Returns the selection only when it has a parent, so top-level nodes are refused with a message;
// a category below the top level still passes, and callers check the type themselves.
QTreeWidgetItem *TMainFrm::SelectedRuleNode()
{
    QTreeWidgetItem *node = TV->SelectedNode();
    if (!node || !node->parent()) {
        TPub::MsgBox(SelectRuleFirst);
        return nullptr;
    }
    return node;
}

void TMainFrm::N6Click()
{
    RunGuarded([this] {
        // The tree is written before the window opens. A selected category below the top level
        // passes SelectedRuleNode and is then skipped without a message.
        SaveTreeToFile();
        QTreeWidgetItem *node = SelectedRuleNode();
        if (node && TRuleTreeView::NodeType(node) == TRuleTree::Rule)
            OpenRunWindow(TrimText(TRuleTreeView::NodeID(node)), node->text(0));
    });
}

void TMainFrm::f2Click()
{
    RunGuarded([this] {
        SaveTreeToFile();
        QTreeWidgetItem *node = SelectedRuleNode();
        if (node && TRuleTreeView::NodeType(node) == TRuleTree::Rule)
            OpenEditorWindow(TrimText(TRuleTreeView::NodeID(node)), node->text(0));
    });
}

void TMainFrm::OpenRunWindow(const QString &id, const QString &name)
{
    // The opener is filled at start-up; while it is empty the user is told and nothing runs.
    const TRunWindowOpener &opener = RunWindowOpener();
    if (!opener) {
        TPub::MsgBox(u"运行窗口尚未提供，暂时不能运行采集规则。"_s);
        return;
    }
    // Capturing id and name by reference holds because the opener runs before this call returns.
    RunGuarded([&] { opener(this, id, name); });
}

void TMainFrm::OpenEditorWindow(const QString &id, const QString &name)
{
    RunGuarded([&] {
        // The editor is modal and freed by the unique_ptr when exec returns or throws.
        const std::unique_ptr<TEditorFrm> editor = CreateForm<TEditorFrm>();
        editor->SetParam(id, name);
        editor->exec();
    });
}

// Adds a node with a fresh id from GetClientUniqueCode, as the last child of parent or at the end
// of the top level when parent is null; FUpdatingTree keeps the insertion from triggering a save.
QTreeWidgetItem *TMainFrm::AddNode(QTreeWidgetItem *parent, int aType, const QString &name)
{
    FUpdatingTree = true;
    QTreeWidgetItem *node = TRuleTreeView::NewNode(aType, name, TPub::GetClientUniqueCode());
    if (parent)
        parent->addChild(node);
    else
        TV->addTopLevelItem(node);
    FUpdatingTree = false;
    return node;
}

// Selecting and scrolling first opens the in-place editor on a visible node; a finished rename
// reaches TVEdited, which saves again.
void TMainFrm::StartEditing(QTreeWidgetItem *node)
{
    TV->setCurrentItem(node);
    TV->scrollToItem(node);
    TV->editItem(node);
}

void TMainFrm::f1Click()
{
    RunGuarded([this] {
        QTreeWidgetItem *selected = TV->SelectedNode();
        // The new category becomes a sibling of the selection: under the same parent, or at the
        // top level when nothing is selected or the selection is top level.
        QTreeWidgetItem *node = AddNode(selected ? selected->parent() : nullptr, TRuleTree::Category, u"新分类"_s);
        TV->setCurrentItem(node);
        // Saved before editing, so the node is on file even if the rename is cancelled.
        SaveTreeToFile();
        StartEditing(node);
    });
}

void TMainFrm::N3Click()
{
    RunGuarded([this] {
        QTreeWidgetItem *selected = TV->SelectedNode();
        // Here the category goes inside the selection, or at the top level with no selection.
        QTreeWidgetItem *node = AddNode(selected, TRuleTree::Category, FL->GetConst(u"NewFL"_s, true));
        if (selected)
            TV->expandRecursively(TV->indexFromItem(selected));
        TV->setCurrentItem(node);
        SaveTreeToFile();
        StartEditing(node);
    });
}

void TMainFrm::N4Click()
{
    RunGuarded([this] {
        QTreeWidgetItem *selected = TV->SelectedNode();
        // A rule needs a node to go under; with nothing selected the command does nothing.
        if (!selected)
            return;
        QTreeWidgetItem *node = AddNode(selected, TRuleTree::Rule, FL->GetConst(u"NewRW"_s, true));
        TV->expandRecursively(TV->indexFromItem(selected));
        TV->setCurrentItem(node);
        SaveTreeToFile();
        StartEditing(node);
    });
}

void TMainFrm::N5Click()
{
    RunGuarded([this] {
        QTreeWidgetItem *node = SelectedRuleNode();
        if (!node)
            return;
        // Only a node without children can be deleted.
        if (node->childCount() > 0) {
            TPub::MsgBox(FL->GetConst(u"BefDel"_s, true));
            return;
        }
        const QString question = FL->GetConst(u"BefDelConf"_s, {node->text(0)}, true);
        // The same question is asked twice, and both answers must be yes.
        if (!TPub::MsgYesNoBox(question) || !TPub::MsgYesNoBox(question))
            return;
        // For a rule, its stored data is deleted before the node, so if that throws the node stays
        // in the tree.
        const bool isRule = TRuleTreeView::NodeType(node) == TRuleTree::Rule;
        // Id and name are read before the node is deleted, because the delete frees the item they
        // come from.
        const QString id = TrimText(TRuleTreeView::NodeID(node));
        const QString name = node->text(0);
        if (isRule)
            TRuleStore::DeleteRule(TRuleStore::DefaultPath(), TRuleTreeView::NodeID(node));
        FUpdatingTree = true;
        delete node;
        FUpdatingTree = false;
        // The tree is saved before the result folder is offered, which happens only for rules.
        SaveTreeToFile();
        if (isRule)
            OfferToDeleteResults(id, name);
    });
}

void TMainFrm::OfferToDeleteResults(const QString &id, const QString &name)
{
    // An id that is not a plain name could point the folder outside "data".
    if (id.isEmpty() || id.contains(u'/') || id.contains(u'\\') || id.startsWith(u'.'))
        return;
    // Nothing is asked when the rule has no result folder.
    const QString folder = ResultFolder(id);
    if (!QFileInfo(folder).isDir())
        return;
    if (!TPub::MsgYesNoBox(u"规则[%1]已删除。要把它的采集结果（%2）也一起删除吗？"_s.arg(name, QDir::toNativeSeparators(folder))))
        return;
    // A failed delete is reported but not rethrown, so the rule stays deleted.
    try {
        TPub::FileDeleteDirectory(folder);
    } catch (const std::exception &error) {
        TPub::MsgErrBox(u"采集结果没有全部删除："_s + QString::fromUtf8(error.what()));
    }
}

// Renaming needs a node below the top level, the same test as SelectedRuleNode, but it runs
// outside RunGuarded.
void TMainFrm::w2Click()
{
    QTreeWidgetItem *node = TV->SelectedNode();
    if (!node || !node->parent()) {
        TPub::MsgBox(SelectRuleFirst);
        return;
    }
    StartEditing(node);
}

void TMainFrm::TVEdited(QTreeWidgetItem *, int)
{
    // Changes made by code set FUpdatingTree and are not saved here; only user edits are.
    if (FUpdatingTree)
        return;
    RunGuarded([this] { SaveTreeToFile(); });
}

void TMainFrm::N14Click()
{
    // Mode 1 makes TVDragDrop put the dragged node just before the target.
    FDropType = 1;
    TPub::MsgBox(u"请拖动结点进行顺序调整！"_s);
}

void TMainFrm::N13Click()
{
    // Mode 2 makes TVDragDrop put the dragged node inside the target as its last child.
    FDropType = 2;
    TPub::MsgBox(u"请拖动结点进行上下级调整！"_s);
}

void TMainFrm::TVDragOver(QTreeWidgetItem *target, bool &accept)
{
    QTreeWidgetItem *selected = TV->SelectedNode();
    // Refused with no selection, over empty space, or over the selected node's own parent.
    accept = selected && target && target != selected->parent();
}

void TMainFrm::TVDragDrop(QTreeWidgetItem *target)
{
    QTreeWidgetItem *selected = TV->SelectedNode();
    if (!selected || !target)
        return;
    // A node cannot go into its own subtree.
    for (QTreeWidgetItem *p = target; p; p = p->parent())
        if (p == selected)
            return;
    // Any itemChanged emitted while items are moved finds FUpdatingTree set and saves nothing.
    FUpdatingTree = true;
    // The expanded state is read before the move and put back after it.
    const bool wasExpanded = selected->isExpanded();
    QTreeWidgetItem *owner = selected->parent();
    if (owner)
        owner->removeChild(selected);
    else
        TV->takeTopLevelItem(TV->indexOfTopLevelItem(selected));
    // Any mode but 2 inserts before the target. Example: siblings A, B, C, and C is dragged onto
    // A; taking C out leaves A, B, A is at index 0, so the order becomes C, A, B.
    if (FDropType == 2) {
        target->addChild(selected);
    } else {
        QTreeWidgetItem *targetParent = target->parent();
        if (targetParent)
            targetParent->insertChild(targetParent->indexOfChild(target), selected);
        else
            TV->insertTopLevelItem(TV->indexOfTopLevelItem(target), selected);
    }
    selected->setExpanded(wasExpanded);
    TV->setCurrentItem(selected);
    FUpdatingTree = false;
}

void TMainFrm::n10Click()
{
    RunGuarded([this] {
        QTreeWidgetItem *node = TV->SelectedNode();
        if (!node) {
            TPub::MsgBox(SelectRuleFirst);
            return;
        }
        QString path = FChooseRuleFile ? FChooseRuleFile(true) : QString();
        if (path.isEmpty())
            return;
        // A path without a suffix gets .cjz here too, so the existence check below tests the file
        // that will be written.
        if (QFileInfo(path).suffix().isEmpty())
            path += u".cjz"_s;
        // The dialog does not confirm overwrites, so the question is asked here.
        if (QFileInfo::exists(path) && !TPub::MsgYesNoBox(FL->GetConst(u"FileExist"_s, {path}, true)))
            return;
        const TRuleTree tree = TV->ToTree();
        // The node's pre-order position, the same order ToTree lists items in. Example: top-level
        // A with children B and C, then top-level D; selecting D gives 3.
        int index = 0;
        for (QTreeWidgetItemIterator it(TV); *it && *it != node; ++it)
            ++index;
        TRuleStore store;
        store.Load();
        // The password question is asked only when the exported part holds login passwords;
        // otherwise they are left out without asking.
        const bool withPasswords = TRuleFile::HoldsLoginPasswords(tree, store, {index})
                                   && TPub::MsgYesNoBox(FL->GetConst(u"ExportPwd"_s, true));
        TRuleFile::Export(tree, store, {index}, path,
                          withPasswords ? TRuleFile::TLoginPasswords::Included : TRuleFile::TLoginPasswords::LeftOut);
    });
}

void TMainFrm::N11Click()
{
    RunGuarded([this] {
        const QString path = FChooseRuleFile ? FChooseRuleFile(false) : QString();
        if (path.isEmpty())
            return;
        const TRuleFile::TImported imported = TRuleFile::Read(path);
        // An import with no tree items changes nothing, not even the store.
        if (imported.Items.isEmpty())
            return;
        // Stored records are appended and saved before tree items are added, so a failing store
        // save leaves the tree unchanged.
        if (!imported.Records.isEmpty()) {
            TRuleStore store;
            store.Load();
            for (const QStringList &record : imported.Records)
                store.AppendRaw(record);
            store.Save();
        }
        QTreeWidgetItem *parent = TV->SelectedNode();
        TRuleTree items;
        items.SetItems(imported.Items);
        FUpdatingTree = true;
        // Imported items go under the selected node, or at the top level with no selection; the
        // first new node is then selected.
        QTreeWidgetItem *first = TV->AddItems(parent, items);
        FUpdatingTree = false;
        if (parent)
            parent->setExpanded(true);
        TV->setCurrentItem(first);
        SaveTreeToFile();
    });
}

void TMainFrm::closeEvent(QCloseEvent *event)
{
    // FormCloseQuery: let pending work finish, then always close.
    QApplication::processEvents();
    QApplication::processEvents();
    QThread::msleep(100);
    // A failed save is shown but does not stop the close; placement and splitter sizes are stored
    // under the form's name before the base class handles the event.
    RunGuarded([this] { SaveTreeToFile(); });
    SaveWindowPlacement(this, FormName());
    SaveSplitterSizes(Splitter1, FormName());
    QMainWindow::closeEvent(event);
}

/*
 * Tree-level gtest cases for the main form. Each builds a TLibraryWindow, which writes a
 * MainData.ini library into a temporary home and shows the form. The cases then drive menu
 * actions, drag events and scripted message answers against the rule tree, and read the outcome
 * back: the saved file through TRuleTree and the rule records through TRuleStore. Node finds nodes
 * by their ID, so tests refer to C1..C3 and R1..R3 from LibraryFile rather than to positions.
 * Saved flattens the file into "level type name" strings in file order, which is how most cases
 * compare the whole tree after a command.
 */
#include "EditorUnit.h"
#include "MainUnit.h"
#include "RuleFile.h"
#include "RuleStore.h"
#include "RuleTree.h"
#include "RuleTreeView.h"
#include "RunWindowFactory.h"
#include "ScriptedMessages.h"
#include "TempHome.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// UTF-8 byte order mark that each library file here starts with.
const QByteArray Bom("\xEF\xBB\xBF");

// 站点 (category) > 列表 (rule) > 子 (rule under a rule); 站点 > 分组 (category) > 详情 (rule); 空 (category)
QByteArray LibraryFile()
{
    // Records are joined by "," and each holds level, type, name and ID split by "#@@!#"; for
    // example "0#@@!#1#@@!#站点#@@!#C1" is a level-0 node of type 1 (category) named 站点 with ID C1.
    // Type 2 is a rule.
    return Bom + QByteArray("maintree=0#@@!#1#@@!#站点#@@!#C1,1#@@!#2#@@!#列表#@@!#R1,2#@@!#2#@@!#子#@@!#R2,"
                            "1#@@!#1#@@!#分组#@@!#C2,2#@@!#2#@@!#详情#@@!#R3,0#@@!#1#@@!#空#@@!#C3\r\n");
}

// Member order matters: Home is built first and destroyed last, after Frm, so the form never
// outlives its folder; Messages is in place before the form starts.
struct TLibraryWindow
{
    TTempHome Home;
    TScriptedMessages Messages;
    std::unique_ptr<TMainFrm> Frm;

    explicit TLibraryWindow(const QByteArray &file = LibraryFile())
    {
        // A null array skips writing, so the form starts with no MainData.ini; an empty but
        // non-null array would still be written.
        if (!file.isNull())
            Home.Write(u"MainData.ini"_s, file);
        Frm = CreateForm<TMainFrm>();
        Frm->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Frm.get()));
    }

    QTreeWidgetItem *Node(const QString &id) const
    {
        // Walks every item depth-first and returns the first whose ID matches, or nullptr, which
        // the delete tests use to see that a node is gone.
        for (QTreeWidgetItemIterator it(Frm->TV); *it; ++it)
            if (TRuleTreeView::NodeID(*it) == id)
                return *it;
        return nullptr;
    }
    // An unknown ID sets the current item to nullptr, leaving nothing selected.
    void Select(const QString &id) const { Frm->TV->setCurrentItem(Node(id)); }
    // The saved tree, as "level type name" per node.
    QStringList Saved() const
    {
        // Re-reads the file from disk, so it shows only what the form has saved, not what the view
        // currently holds.
        TRuleTree tree;
        tree.LoadFromBytes(Home.Read(u"MainData.ini"_s));
        QStringList shape;
        for (const TRuleTreeItem &item : tree.Items())
            shape.append(u"%1 %2 %3"_s.arg(item.Level).arg(item.AType).arg(item.Name));
        return shape;
    }
    // Drags the selected node onto the node id through real drag events; whether the view
    // accepted the move.
    bool DragSelectedOnto(const QString &id) const
    {
        TRuleTreeView *tv = Frm->TV;
        // The drop point is the centre of the target's row, in viewport coordinates, which is
        // where the events are sent.
        const QPoint at = tv->visualItemRect(Node(id)).center();
        QMimeData data;
        // The payload bytes are arbitrary; only the MIME type is set, and the node that moves is
        // the one selected before the drag.
        data.setData(tv->NodeMimeType(), QByteArray("node"));
        QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tv->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tv->viewport(), &move);
        // A rejected move event means the view refuses this target, so no drop is sent and false
        // is returned.
        if (!move.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tv->viewport(), &drop);
        return true;
    }
};

// Answers the next modal window once it shows: records its caption, then closes it.
void CloseNextModal(QString *caption)
{
    // Must be armed before the action that opens the modal window, because that action blocks; the
    // timer then runs inside the modal loop and polls for up to 5 seconds for the window.
    QTimer::singleShot(0, [caption] {
        QWidget *modal = nullptr;
        (void)QTest::qWaitFor([&] { return (modal = QApplication::activeModalWidget()) != nullptr; }, 5000);
        if (modal) {
            *caption = modal->windowTitle();
            modal->close();
        }
    });
}

} // namespace

// Categories load expanded and a rule with children loads collapsed; R2 is drawn grey because its
// parent is a rule, R3 is not because its parent is a category.
TEST(MainFrmTree, LoadsExpandedWithImagesAndGreyRulesUnderRules)
{
    TLibraryWindow w;
    QTreeWidget *tv = w.Frm->TV;
    ASSERT_EQ(tv->topLevelItemCount(), 2);
    EXPECT_TRUE(w.Node(u"C1"_s)->isExpanded());
    EXPECT_TRUE(w.Node(u"C2"_s)->isExpanded());
    EXPECT_FALSE(w.Node(u"R1"_s)->isExpanded()) << "a rule with children shows closed";
    EXPECT_EQ(TRuleTreeView::NodeType(w.Node(u"R1"_s)), 2);
    EXPECT_EQ(w.Node(u"R1"_s)->icon(0).cacheKey(), TRuleTreeView::RuleIcon().cacheKey());
    EXPECT_EQ(w.Node(u"C3"_s)->icon(0).cacheKey(), TRuleTreeView::CategoryIcon().cacheKey());
    EXPECT_TRUE(TRuleTreeDelegate::DrawnGrey(tv->indexFromItem(w.Node(u"R2"_s))));
    EXPECT_FALSE(TRuleTreeDelegate::DrawnGrey(tv->indexFromItem(w.Node(u"R3"_s))));
    EXPECT_TRUE(w.Messages.Texts().isEmpty());
    EXPECT_EQ(w.Frm->windowTitle(), u"Garner 1.2.8"_s);
}

TEST(MainFrmTree, FunctionMenuCopiesThePopupAndBothMenusAgree)
{
    TLibraryWindow w;
    const QList<QAction *> popup = w.Frm->PopupMenu1->actions();
    const QList<QAction *> copies = w.Frm->N16->actions();
    ASSERT_EQ(copies.size(), popup.size());
    for (qsizetype i = 0; i < popup.size(); ++i) {
        // The copies are separate QAction objects that share text and separator shape with their
        // popup items.
        EXPECT_NE(copies.at(i), popup.at(i));
        EXPECT_EQ(copies.at(i)->text(), popup.at(i)->text());
        EXPECT_EQ(copies.at(i)->isSeparator(), popup.at(i)->isSeparator());
        EXPECT_TRUE(copies.at(i)->isEnabled());
        EXPECT_TRUE(popup.at(i)->isEnabled()) << popup.at(i)->text().toStdString();
    }
    // An item switched off in one menu is off in the other.
    w.Frm->N5->setEnabled(false);
    // Copies sit at the same index as their popup items, so indexOf on the popup finds the copy of
    // N5.
    EXPECT_FALSE(copies.at(popup.indexOf(w.Frm->N5))->isEnabled());
    w.Frm->N5->setEnabled(true);
    EXPECT_TRUE(copies.at(popup.indexOf(w.Frm->N5))->isEnabled());

    // Shown, each popup item is told to assistive technology where the popup shows it.
    w.Frm->PopupMenu1->popup(w.Frm->TV->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.Frm->PopupMenu1));
    QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(w.Frm->PopupMenu1);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->childCount(), popup.size());
    for (int i = 0; i < popup.size(); ++i) {
        if (popup.at(i)->isSeparator())
            continue;
        // actionGeometry is relative to the menu, so its top-left is mapped to global coordinates
        // to compare with the accessible rectangle.
        const QRect shown(w.Frm->PopupMenu1->mapToGlobal(w.Frm->PopupMenu1->actionGeometry(popup.at(i)).topLeft()),
                          w.Frm->PopupMenu1->actionGeometry(popup.at(i)).size());
        EXPECT_EQ(menu->child(i)->rect(), shown) << popup.at(i)->text().toStdString();
        // Mnemonic markers are stripped from the accessible name: "文件(&F)" becomes "文件(F)".
        EXPECT_EQ(menu->child(i)->text(QAccessible::Name), popup.at(i)->text().remove(u'&'));
        EXPECT_FALSE(menu->child(i)->state().disabled) << popup.at(i)->text().toStdString();
    }
    w.Frm->PopupMenu1->hide();
    // A copy runs the command of its popup item.
    w.Select(u"C3"_s);
    // The copy of N3 adds a subcategory under the selected C3, which is how the child count
    // becomes 1.
    copies.at(popup.indexOf(w.Frm->N3))->trigger();
    EXPECT_EQ(w.Node(u"C3"_s)->childCount(), 1);
}

TEST(MainFrmTree, AddCommandsPlaceNodesAndSave)
{
    TLibraryWindow w;
    QTreeWidget *tv = w.Frm->TV;
    tv->clearSelection();
    tv->setCurrentItem(nullptr);
    const QByteArray before = w.Home.Read(u"MainData.ini"_s);
    // With no current node, adding a rule changes neither the tree nor the saved bytes.
    w.Frm->N4->trigger();
    EXPECT_EQ(tv->topLevelItemCount(), 2) << "adding a rule with nothing selected does nothing";
    EXPECT_EQ(w.Home.Read(u"MainData.ini"_s), before);
    // Adding a category saves at once; its default name comes last in the file as a level-0
    // category.
    w.Frm->f1->trigger();
    EXPECT_EQ(tv->topLevelItemCount(), 3) << "a category with nothing selected goes to the top";
    EXPECT_EQ(w.Saved().constLast(), u"0 1 新分类"_s);
    EXPECT_TRUE(tv->isPersistentEditorOpen(tv->currentIndex()) || tv->findChild<QLineEdit *>())
        << "the new node's name is being edited";

    w.Select(u"R3"_s);
    w.Frm->f1->trigger();
    EXPECT_EQ(w.Node(u"C2"_s)->child(1)->text(0), u"新分类"_s) << "beside the selected node";
    w.Select(u"R3"_s);
    // The new rule goes under R3, gets a 20-character generated ID and R3 is expanded to show it.
    w.Frm->N4->trigger();
    QTreeWidgetItem *rule = w.Node(u"R3"_s)->child(0);
    ASSERT_NE(rule, nullptr) << "a rule goes under whatever is selected";
    EXPECT_EQ(rule->text(0), u"新规则"_s);
    EXPECT_EQ(TRuleTreeView::NodeType(rule), 2);
    EXPECT_EQ(TRuleTreeView::NodeID(rule).size(), 20);
    EXPECT_TRUE(w.Node(u"R3"_s)->isExpanded());
    w.Select(u"C3"_s);
    w.Frm->N3->trigger();
    EXPECT_EQ(w.Node(u"C3"_s)->child(0)->text(0), u"新分类"_s);
    // Children follow their parent in file order, so R3's new rule "3 2" comes before the category
    // added beside R3, and the category added to 空 follows 空; the top-level category added first
    // ends the list.
    EXPECT_EQ(w.Saved(), (QStringList{u"0 1 站点"_s, u"1 2 列表"_s, u"2 2 子"_s, u"1 1 分组"_s, u"2 2 详情"_s,
                                      u"3 2 新规则"_s, u"2 1 新分类"_s, u"0 1 空"_s, u"1 1 新分类"_s, u"0 1 新分类"_s}));
    // No record is written to the store for a newly added rule.
    TRuleStore store;
    store.Load();
    EXPECT_EQ(store.Table().RecordCount(), 0) << "adding a rule does not touch the rule store";
}

TEST(MainFrmTree, DeleteAsksTwiceAndTakesTheStoredRule)
{
    TLibraryWindow w;
    {
        TRuleStore store;
        store.Load();
        // R3 is written first and so sits at index 0, with R2 at index 1.
        store.Write(u"R3"_s, u"详情"_s, TRuleRecord());
        store.Write(u"R2"_s, u"子"_s, TRuleRecord());
    }
    const QByteArray tree = w.Home.Read(u"MainData.ini"_s);
    // A top-level node and a node with children are both refused with a message, before any
    // question is asked.
    w.Select(u"C1"_s);
    w.Frm->N5->trigger();
    EXPECT_EQ(w.Messages.Texts(), QStringList{u"请先选择一个规则后继续！"_s}) << "top-level node";
    w.Messages.Clear();
    w.Select(u"R1"_s);
    w.Frm->N5->trigger();
    EXPECT_EQ(w.Messages.Texts(), QStringList{u"请先删除下级结点！"_s});

    // Two refusals: No to the first question, or Yes then No to the second. Each leaves the node
    // and the saved bytes unchanged, and the count of texts equals the answers given, so the
    // second question follows only a Yes.
    for (const QList<TMsgAnswer> &answers : {QList<TMsgAnswer>{TMsgAnswer::No}, QList<TMsgAnswer>{TMsgAnswer::Yes, TMsgAnswer::No}}) {
        w.Messages.Clear();
        for (TMsgAnswer a : answers)
            w.Messages.Answer(a);
        w.Select(u"R3"_s);
        w.Frm->N5->trigger();
        EXPECT_EQ(w.Messages.Texts().size(), answers.size());
        EXPECT_EQ(w.Messages.Texts().value(0), u"确认要删除[详情]吗！"_s);
        EXPECT_NE(w.Node(u"R3"_s), nullptr);
        EXPECT_EQ(w.Home.Read(u"MainData.ini"_s), tree);
    }
    w.Messages.Answer(TMsgAnswer::Yes);
    w.Messages.Answer(TMsgAnswer::Yes);
    w.Select(u"R3"_s);
    // Two Yes answers remove the node, save the tree and delete R3's record, which shifts R2 from
    // index 1 to 0.
    w.Frm->N5->trigger();
    EXPECT_EQ(w.Node(u"R3"_s), nullptr);
    EXPECT_FALSE(w.Saved().contains(u"2 2 详情"_s));
    TRuleStore store;
    store.Load();
    EXPECT_EQ(store.Find(u"R3"_s), -1) << "the first record goes with its rule";
    EXPECT_EQ(store.Find(u"R2"_s), 0);
}

TEST(MainFrmTree, RenameInPlaceSavesTheNewName)
{
    TLibraryWindow w;
    w.Select(u"C1"_s);
    // Renaming is refused for a top-level node just as deleting is.
    w.Frm->w2->trigger();
    EXPECT_EQ(w.Messages.Texts(), QStringList{u"请先选择一个规则后继续！"_s});
    w.Select(u"R3"_s);
    w.Frm->w2->trigger();
    // The rename opens an inline QLineEdit in the tree; Return commits it.
    auto *editor = w.Frm->TV->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, u"detail page"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    // The save can come after the editor closes, so the check polls for up to 2 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.Saved().contains(u"2 2 detail page"_s); }, 2000));
    EXPECT_EQ(w.Node(u"R3"_s)->text(0), u"detail page"_s);
}

TEST(MainFrmTree, DragReordersOrChangesTheHierarchyByMode)
{
    TLibraryWindow w;
    const QByteArray before = w.Home.Read(u"MainData.ini"_s);
    // Each mode item sets FDropType and shows a hint, so the two triggers give two messages in
    // order.
    w.Frm->N14->trigger();
    EXPECT_EQ(w.Frm->FDropType, 1);
    w.Frm->N13->trigger();
    EXPECT_EQ(w.Frm->FDropType, 2);
    EXPECT_EQ(w.Messages.Texts(), (QStringList{u"请拖动结点进行顺序调整！"_s, u"请拖动结点进行上下级调整！"_s}));

    // Hierarchy: a rule dropped on a rule becomes its child, drawn grey.
    w.Select(u"R3"_s);
    // In hierarchy mode a rule dropped on a rule becomes its last child, here index 1 after R2,
    // and is drawn grey.
    ASSERT_TRUE(w.DragSelectedOnto(u"R1"_s));
    EXPECT_EQ(w.Node(u"R3"_s)->parent(), w.Node(u"R1"_s));
    EXPECT_EQ(w.Node(u"R1"_s)->indexOfChild(w.Node(u"R3"_s)), 1) << "as the last child";
    EXPECT_TRUE(TRuleTreeDelegate::DrawnGrey(w.Frm->TV->indexFromItem(w.Node(u"R3"_s))));
    // Not onto its own parent, and never into its own subtree.
    EXPECT_FALSE(w.DragSelectedOnto(u"R1"_s));
    w.Select(u"C1"_s);
    // The move onto C1's own descendant R2 is accepted, but the drop leaves C1 at the top level.
    ASSERT_TRUE(w.DragSelectedOnto(u"R2"_s));
    EXPECT_EQ(w.Node(u"C1"_s)->parent(), nullptr);
    EXPECT_EQ(w.Home.Read(u"MainData.ini"_s), before) << "a drop does not save";

    // Reorder: onto a top-level node makes a top-level node just before it.
    w.Frm->N14->trigger();
    w.Select(u"R2"_s);
    // In reorder mode a drop onto a top-level node makes the dragged node top-level just before
    // it: R2 at index 1, C3 at 2.
    ASSERT_TRUE(w.DragSelectedOnto(u"C3"_s));
    EXPECT_EQ(w.Node(u"R2"_s)->parent(), nullptr);
    EXPECT_EQ(w.Frm->TV->indexOfTopLevelItem(w.Node(u"R2"_s)), 1);
    EXPECT_EQ(w.Frm->TV->indexOfTopLevelItem(w.Node(u"C3"_s)), 2);
    w.Messages.Clear();
    // Run refuses the top-level rule but saves first, so the file now holds every drag made above.
    w.Frm->N6->trigger();
    EXPECT_EQ(w.Messages.Texts(), QStringList{u"请先选择一个规则后继续！"_s}) << "a top-level rule cannot be run";
    EXPECT_EQ(w.Saved(), (QStringList{u"0 1 站点"_s, u"1 2 列表"_s, u"2 2 详情"_s, u"1 1 分组"_s, u"0 2 子"_s, u"0 1 空"_s}))
        << "running saves first";
}

TEST(MainFrmTree, RunAndEditOpenTheirWindowsForRulesOnly)
{
    TLibraryWindow w;
    QStringList opened;
    // The opener hook receives the parent widget, rule ID and name; it records "id|name" instead
    // of opening a window.
    RunWindowOpener() = [&](QWidget *, const QString &id, const QString &name) { opened.append(id + u'|' + name); };
    w.Select(u"R3"_s);
    w.Frm->N6->trigger();
    EXPECT_EQ(opened, QStringList{u"R3|详情"_s});
    w.Select(u"C2"_s);
    // A double click acts on the selected node, not the clicked one: C2 is selected, so clicking
    // R1 next opens nothing either.
    emit w.Frm->TV->itemDoubleClicked(w.Node(u"C2"_s), 0);
    EXPECT_EQ(opened.size(), 1) << "a category below the top does nothing";
    emit w.Frm->TV->itemDoubleClicked(w.Node(u"R1"_s), 0);
    EXPECT_EQ(opened.size(), 1) << "a double click runs the selected node";
    w.Select(u"R1"_s);
    emit w.Frm->TV->itemDoubleClicked(w.Node(u"R1"_s), 0);
    EXPECT_EQ(opened.value(1), u"R1|列表"_s);
    RunWindowOpener() = nullptr;
    // With no opener set, Run reports that no run window exists instead of opening one.
    w.Frm->N6->trigger();
    EXPECT_EQ(w.Messages.Texts(), QStringList{u"运行窗口尚未提供，暂时不能运行采集规则。"_s});

    QString caption;
    // Armed before f2, whose editor window is modal and blocks until closed; its caption is
    // "name--采集规则编辑".
    CloseNextModal(&caption);
    w.Select(u"R3"_s);
    w.Frm->f2->trigger();
    EXPECT_EQ(caption, u"详情--采集规则编辑"_s);
}

TEST(MainFrmTree, AnEditorThatCannotOpenShowsTheErrorAndTheLibraryGoesOn)
{
    TLibraryWindow w;
    TRuleRecord broken;
    // A Memo naming a field the editor does not know makes the editor fail to open; the error
    // becomes one message and no modal window stays open.
    broken.Memo = u"COLOR,red"_s;
    TRuleStore store;
    store.Load();
    store.Write(u"R3"_s, u"详情"_s, broken);
    w.Select(u"R3"_s);
    w.Frm->f2->trigger();
    EXPECT_EQ(w.Messages.Texts(), QStringList{u"不存在的字段名[COLOR]"_s});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(MainFrmTree, PartlyReadFileIsKeptAsBakBeforeTheNextSave)
{
    // The second record's level is "x", so reading stops there: only node "a" (ID 1) loads, and
    // "c" after the bad record is lost too.
    const QByteArray file = Bom + QByteArray("maintree=0#@@!#1#@@!#a#@@!#1,x#@@!#2#@@!#b#@@!#2,0#@@!#1#@@!#c#@@!#3\r\n");
    TLibraryWindow w(file);
    EXPECT_EQ(w.Messages.Texts(), QStringList{u"'x' is not a valid integer value"_s});
    ASSERT_EQ(w.Frm->TV->topLevelItemCount(), 1) << "the nodes before the bad item stay";
    w.Messages.Clear();
    w.Select(u"1"_s);
    // The first save after a partial read copies the original file to MainData.ini.bak and says so
    // in one message.
    w.Frm->N3->trigger();
    EXPECT_EQ(w.Home.Read(u"MainData.ini.bak"_s), file);
    ASSERT_EQ(w.Messages.Texts().size(), 1);
    EXPECT_TRUE(w.Messages.Texts().at(0).contains(u"MainData.ini.bak"_s));
    w.Messages.Clear();
    // A later save says nothing more and leaves the backup as the original file.
    w.Frm->f1->trigger();
    EXPECT_TRUE(w.Messages.Texts().isEmpty()) << "said once";
    EXPECT_EQ(w.Home.Read(u"MainData.ini.bak"_s), file) << "the backup keeps the original";
}

TEST(MainFrmTree, ExportAndImportThroughTheFunctionMenu)
{
    TLibraryWindow w;
    {
        TRuleStore store;
        store.Load();
        TRuleRecord rule;
        rule.UrlUrl = u"http://x/"_s;
        store.Write(u"R1"_s, u"列表"_s, rule);
    }
    const QString file = w.Home.File(u"site"_s);
    // The chooser returns a path without an extension; the export adds ".cjz".
    w.Frm->FChooseRuleFile = [&](bool) { return file; };
    w.Select(u"C1"_s);
    w.Frm->n10->trigger(); // the popup item exports as its copy does
    ASSERT_TRUE(QFileInfo::exists(file + u".cjz"_s));
    ASSERT_TRUE(QFile::remove(file + u".cjz"_s));
    const QList<QAction *> popup = w.Frm->PopupMenu1->actions();
    w.Frm->N16->actions().at(popup.indexOf(w.Frm->n10))->trigger();
    ASSERT_TRUE(QFileInfo::exists(file + u".cjz"_s));

    w.Frm->FChooseRuleFile = [&](bool) -> QString { return file + u".cjz"_s; };
    w.Select(u"C3"_s);
    // Importing under C3 copies the whole exported C1 subtree with fresh IDs: five nodes added to
    // the original six.
    w.Frm->N16->actions().at(popup.indexOf(w.Frm->N11))->trigger();
    QTreeWidgetItem *copy = w.Node(u"C3"_s)->child(0);
    ASSERT_NE(copy, nullptr) << w.Messages.Texts().join(u'\n').toStdString();
    EXPECT_EQ(copy->text(0), u"站点"_s);
    EXPECT_NE(TRuleTreeView::NodeID(copy), u"C1"_s);
    EXPECT_EQ(copy->child(0)->text(0), u"列表"_s);
    EXPECT_EQ(w.Saved().size(), 6 + 5);
    TRuleStore store;
    store.Load();
    // The imported rule's record is stored under its new ID, while R1's record stays at index 0.
    const std::optional<TRuleRecord> imported = store.Read(TRuleTreeView::NodeID(copy->child(0)));
    ASSERT_TRUE(imported.has_value());
    EXPECT_EQ(imported->UrlUrl, u"http://x/"_s);
    EXPECT_EQ(store.Find(u"R1"_s), 0) << "the original stays";
}

TEST(MainFrmTree, ExportAsksWhetherTheLoginPasswordsGoToo)
{
    TLibraryWindow w;
    {
        TRuleStore store;
        store.Load();
        TRuleRecord rule;
        rule.KeyLogin = true;
        rule.LoginPwd = u"s3cret"_s;
        store.Write(u"R3"_s, u"详情"_s, rule);
        store.Write(u"R1"_s, u"列表"_s, TRuleRecord());
    }
    const QString file = w.Home.File(u"site.cjz"_s);
    w.Frm->FChooseRuleFile = [&](bool) { return file; };
    QAction *exportItem = w.Frm->N16->actions().at(w.Frm->PopupMenu1->actions().indexOf(w.Frm->n10));
    // Reads the exported file into a store in a second temporary home, so the count covers only
    // the exported records, and joins their passwords with "|".
    auto exportedPassword = [&] {
        const TRuleFile::TImported imported = TRuleFile::Read(file);
        TTempHome reader;
        TRuleStore store;
        store.Load();
        for (const QStringList &record : imported.Records)
            store.AppendRaw(record);
        QStringList passwords;
        for (int i = 0; i < store.Table().RecordCount(); ++i)
            passwords.append(store.ReadAt(i)->LoginPwd);
        return passwords.join(u'|');
    };

    // "No" (also what a closed box answers): the file has no password.
    w.Select(u"C1"_s);
    exportItem->trigger();
    ASSERT_EQ(w.Messages.Texts().size(), 1);
    EXPECT_EQ(w.Messages.Shown().at(0).Kind, TMsgKind::YesNo);
    EXPECT_TRUE(w.Messages.Texts().at(0).contains(u"登录密码"_s));
    // Two exported records (R1 and R3), neither with a password, give "|".
    EXPECT_EQ(exportedPassword(), u"|"_s);

    // "Yes": the overwrite question first, then the password one.
    w.Messages.Clear();
    w.Messages.Answer(TMsgAnswer::Yes);
    w.Messages.Answer(TMsgAnswer::Yes);
    // The file now exists, so the overwrite question comes before the password one and both get
    // Yes; the second record carries the password.
    exportItem->trigger();
    ASSERT_EQ(w.Messages.Texts().size(), 2);
    EXPECT_EQ(exportedPassword(), u"|s3cret"_s);

    // Nothing to ask when no exported rule has a password.
    w.Messages.Clear();
    w.Messages.Answer(TMsgAnswer::Yes);
    w.Select(u"R1"_s);
    // R1 alone has no password, so only the overwrite question is asked and its single record
    // gives an empty string.
    exportItem->trigger();
    EXPECT_EQ(w.Messages.Texts().size(), 1) << "only the overwrite question";
    EXPECT_EQ(exportedPassword(), QString());
}

TEST(MainFrmTree, ClosingSavesTheTree)
{
    TLibraryWindow w;
    w.Select(u"R2"_s);
    w.Frm->N14->trigger();
    ASSERT_TRUE(w.DragSelectedOnto(u"C3"_s));
    // A drop does not save, so this list can only come from closing the window.
    w.Frm->close();
    EXPECT_EQ(w.Saved(), (QStringList{u"0 1 站点"_s, u"1 2 列表"_s, u"1 1 分组"_s, u"2 2 详情"_s, u"0 2 子"_s, u"0 1 空"_s}));
}

/*
 * Tests TSelectDialogFrm, which shows the whole rule tree from MainData.ini and lets the user pick
 * a rule. LoadTree fills TV fully expanded and preselects the first node, in tree order, whose id
 * matches exactly. SelectRW runs the dialog modally and writes the picked id and name back only
 * when OK accepts a rule. Scripted messages record what OK says when nothing or a category is
 * chosen.
 */
#include "EditorDialogsTest.h"
#include "PubStringUnit.h"
#include "QtPrinters.h"
#include "ScriptedMessages.h"
#include "SelectDialogUnit.h"
#include "TempHome.h"

#include <QFile>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// In the fixture, SportsId belongs to two nodes. DailyId is the rule the SelectRW tests pick.
const QString SportsId = u"26121300000000000004"_s;
const QString DailyId = u"26121300000000000002"_s;

// Throws instead of returning empty bytes, because an empty MainData.ini would pass as an empty
// tree and hide the missing fixture.
QByteArray Fixture(const QString &name)
{
    QFile file(FixturePath(u"dialogs/"_s + name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("fixture missing");
    return file.readAll();
}

// Finds the first item anywhere in the tree whose text matches exactly, or returns null.
QTreeWidgetItem *FindNode(QTreeWidget *tree, const QString &text)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Clicks the centre of the item's visible rectangle. The assertion returns early if the item has
// no place on screen.
void ClickNode(QTreeWidget *tree, QTreeWidgetItem *node)
{
    const QRect rect = tree->visualItemRect(node);
    ASSERT_TRUE(rect.isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

TEST(SelectDialog, LoadsTheWholeTreeExpandedAndPreselectsTheFirstMatch)
{
    TTempHome home;
    home.Write(u"MainData.ini"_s, Fixture(u"MainData.ini"_s));
    auto form = CreateForm<TSelectDialogFrm>();
    form->LoadTree(SportsId);
    EXPECT_EQ(form->windowTitle(), u"选择"_s);

    QTreeWidget *tree = form->TV;
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    QTreeWidgetItem *news = tree->topLevelItem(0);
    EXPECT_EQ(news->text(0), u"新闻"_s);
    ASSERT_EQ(news->childCount(), 2);
    QTreeWidgetItem *abroad = news->child(1);
    ASSERT_EQ(abroad->childCount(), 1);
    EXPECT_TRUE(news->isExpanded());
    EXPECT_TRUE(abroad->isExpanded());
    // Type 1 marks a category and type 2 marks a rule. The types come from the tree data, not from
    // the position of the nodes.
    EXPECT_EQ(TSelectDialogFrm::NodeType(news), 1);
    EXPECT_EQ(TSelectDialogFrm::NodeType(abroad->child(0)), 2);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), u"顶层 规则"_s);

    // Two nodes share the id; the first in tree order is the one selected.
    ASSERT_NE(form->SelectedNode(), nullptr);
    EXPECT_EQ(form->SelectedNode(), abroad->child(0));
}

TEST(SelectDialog, IdNotFoundOrBlankSelectsNothing)
{
    TTempHome home;
    home.Write(u"MainData.ini"_s, Fixture(u"MainData.ini"_s));
    // A blank id, an unknown id and a correct id with a leading space all select nothing, so the
    // id is compared without trimming.
    for (const QString &id : {u"  "_s, u"26121300000000000099"_s, u" 26121300000000000004"_s}) {
        auto form = CreateForm<TSelectDialogFrm>();
        form->LoadTree(id);
        EXPECT_EQ(form->SelectedNode(), nullptr) << id.toStdString();
    }
}

TEST(SelectDialog, MissingFileGivesAnEmptyTree)
{
    TTempHome home;
    auto form = CreateForm<TSelectDialogFrm>();
    form->LoadTree(SportsId);
    EXPECT_EQ(form->TV->topLevelItemCount(), 0);
}

TEST(SelectDialog, OkRefusesNothingOrACategoryAndAcceptsARule)
{
    TTempHome home;
    home.Write(u"MainData.ini"_s, Fixture(u"MainData.ini"_s));
    TScriptedMessages messages;
    auto form = CreateForm<TSelectDialogFrm>();
    // An empty id leaves nothing preselected, so OK first asks for a choice.
    form->LoadTree(QString());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_EQ(messages.Texts(), QStringList{u"请先选择一个任务后继续！"_s});
    EXPECT_TRUE(form->isVisible());

    // A category is refused with an info message, and the dialog stays open with no result.
    ClickNode(form->TV, FindNode(form->TV, u"国外"_s));
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_EQ(messages.Texts().size(), 2);
    EXPECT_EQ(messages.Shown().last().Kind, TMsgKind::Info);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);

    // A rule is accepted with no new message, and the dialog closes.
    ClickNode(form->TV, FindNode(form->TV, u"每日要闻"_s));
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_EQ(messages.Texts().size(), 2);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->isVisible());
}

TEST(SelectDialog, SelectRWReturnsThePickedRule)
{
    TTempHome home;
    home.Write(u"MainData.ini"_s, Fixture(u"MainData.ini"_s));
    bool preselected = false;
    WhenModal<TSelectDialogFrm>([&](TSelectDialogFrm *form) {
        // This checks that SelectRW preselects the node of the id passed in before the user clicks
        // anything.
        preselected = form->SelectedNode() && form->SelectedNode()->text(0) == u"体育"_s;
        ClickNode(form->TV, FindNode(form->TV, u"每日要闻"_s));
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
    });
    QString id = SportsId;
    QString name = u"体育"_s;
    EXPECT_TRUE(TSelectDialogFrm::SelectRW(id, name));
    EXPECT_TRUE(preselected);
    EXPECT_EQ(id, DailyId);
    EXPECT_EQ(name, u"每日要闻"_s);
}

TEST(SelectDialog, SelectRWLeavesBothOnCancel)
{
    TTempHome home;
    home.Write(u"MainData.ini"_s, Fixture(u"MainData.ini"_s));
    WhenModal<TSelectDialogFrm>([](TSelectDialogFrm *form) {
        ClickNode(form->TV, FindNode(form->TV, u"每日要闻"_s));
        // Closing counts as cancel, so id and name keep their old values.
        form->close();
    });
    QString id = SportsId;
    QString name = u"体育"_s;
    EXPECT_FALSE(TSelectDialogFrm::SelectRW(id, name));
    EXPECT_EQ(id, SportsId);
    EXPECT_EQ(name, u"体育"_s);
}

TEST(SelectDialog, BadTypeStopsLoadingAndTheDialogDoesNotOpen)
{
    TTempHome home;
    // In this fixture a bad type makes loading throw EConvertError out of SelectRW before the
    // dialog is shown, so the callback never runs.
    home.Write(u"MainData.ini"_s, Fixture(u"MainData-badtype.ini"_s));
    bool opened = false;
    WhenModal<TSelectDialogFrm>([&](TSelectDialogFrm *form) {
        opened = true;
        form->reject();
    }, 300);
    QString id, name;
    EXPECT_THROW(TSelectDialogFrm::SelectRW(id, name), EConvertError);
    EXPECT_FALSE(opened);
}

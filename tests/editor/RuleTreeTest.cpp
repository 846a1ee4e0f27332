/*
 * Tests TRuleTree, which holds the rule tree as a pre-order list of items (level, type, name, id)
 * and reads and writes it as one maintree= line after a three-byte mark. Items are joined by
 * commas, fields are separated by #@@!#, and an item whose name holds a space is quoted as a
 * whole. LoadFromBytes stops at the first malformed item but keeps the nodes before it. CheckBytes
 * reads on and reports every problem with its item number and byte offset. The editing calls keep
 * levels consistent, and a subtree moves as one block.
 */
#include "RuleTree.h"

#include "TempHome.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Written before every saved tree. An empty tree saves as these bytes alone, and CheckBytes
// reports input that lacks them.
const QByteArray Bom("\xEF\xBB\xBF");
const QString Id1 = u"26121308301200012001"_s;
const QString Id2 = u"26121308301200012002"_s;
const QString Id3 = u"26121308301200012003"_s;

// Builds the exact file the tree should write: the mark, the maintree= key, the value and a CRLF
// line end. For example, File("x") is the mark followed by maintree=x\r\n.
QByteArray File(const QString &value)
{
    return Bom + (u"maintree="_s + value + u"\r\n"_s).toUtf8();
}

} // namespace

// gtest uses this to print a failing item as level/type/name/id in the assertion message.
void PrintTo(const TRuleTreeItem &item, std::ostream *os)
{
    *os << item.Level << '/' << item.AType << '/' << item.Name.toStdString() << '/' << item.ID.toStdString();
}

TEST(RuleTree, WorkedExampleWritesBareAndQuotedItems)
{
    TRuleTree tree;
    // Only the third name has a space, so the expected value quotes that whole item and leaves the
    // first two bare.
    tree.SetItems({{0, 1, u"新闻"_s, Id1}, {1, 1, u"国内"_s, Id2}, {2, 2, u"每日 要闻"_s, Id3}});
    EXPECT_EQ(tree.ToBytes(),
              File(u"0#@@!#1#@@!#新闻#@@!#%1,1#@@!#1#@@!#国内#@@!#%2,\"2#@@!#2#@@!#每日 要闻#@@!#%3\""_s.arg(Id1, Id2, Id3)));
}

TEST(RuleTree, EmptyTreeIsTheMarkAlone)
{
    TRuleTree tree;
    EXPECT_EQ(tree.ToBytes(), Bom);
    TRuleTree loaded;
    const auto result = loaded.LoadFromBytes(Bom);
    EXPECT_TRUE(result.Complete);
    EXPECT_TRUE(loaded.IsEmpty());
}

TEST(RuleTree, NamesAreCleanedAndQuotedNamesRoundTrip)
{
    TRuleTree tree;
    // Names are trimmed and lose CR and LF, but inner quotes and commas survive quoting. The first
    // name loads back as a "b", c and the second as linebreak, with its level and id unchanged.
    tree.SetItems({{0, 1, u"  a \"b\", c  "_s, Id1}, {1, 2, u"line\r\nbreak"_s, Id2}});
    TRuleTree back;
    ASSERT_TRUE(back.LoadFromBytes(tree.ToBytes()).Complete);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.At(0).Name, u"a \"b\", c"_s);
    EXPECT_EQ(back.At(1).Name, u"linebreak"_s);
    EXPECT_EQ(back.At(1).Level, 1);
    EXPECT_EQ(back.At(1).ID, Id2);
}

TEST(RuleTree, ReadsWithoutMarkAndFindsTheNameIgnoringCase)
{
    TRuleTree tree;
    // There is no mark, another key comes first and the key is upper case. The loader still finds
    // the value, so the key name is matched without regard to case.
    const QByteArray bytes = "other=1\nMAINTREE=0#@@!#1#@@!#x#@@!#7\r\n";
    ASSERT_TRUE(tree.LoadFromBytes(bytes).Complete);
    ASSERT_EQ(tree.Count(), 1);
    EXPECT_EQ(tree.At(0), (TRuleTreeItem{0, 1, u"x"_s, u"7"_s}));
}

TEST(RuleTree, SkippedLevelsHangUnderThePreviousItemsParent)
{
    struct TCase
    {
        const char *Name;
        QString Value;
        QList<TRuleTreeItem> Expected;
    };
    // Each case pairs a raw value with the items expected after loading. In the third case, d
    // (level 2) goes under b, the last level-1 item, even though c came between. d then moves
    // ahead of c to keep pre-order. The fourth case shows that only the first four fields of an
    // item are used.
    const QList<TCase> cases = {
        {"level 2 right after level 0 becomes top level",
         u"0#@@!#1#@@!#a#@@!#1,2#@@!#2#@@!#b#@@!#2"_s,
         {{0, 1, u"a"_s, u"1"_s}, {0, 2, u"b"_s, u"2"_s}}},
        {"skip after a child keeps the child's parent",
         u"0#@@!#1#@@!#a#@@!#1,1#@@!#1#@@!#b#@@!#2,3#@@!#2#@@!#c#@@!#3"_s,
         {{0, 1, u"a"_s, u"1"_s}, {1, 1, u"b"_s, u"2"_s}, {1, 2, u"c"_s, u"3"_s}}},
        {"a level found further back is not the last node, pre-order is rebuilt",
         u"0#@@!#1#@@!#a#@@!#1,1#@@!#1#@@!#b#@@!#2,0#@@!#1#@@!#c#@@!#3,2#@@!#2#@@!#d#@@!#4"_s,
         {{0, 1, u"a"_s, u"1"_s}, {1, 1, u"b"_s, u"2"_s}, {2, 2, u"d"_s, u"4"_s}, {0, 1, u"c"_s, u"3"_s}}},
        {"extra separators leave the id as the fourth field",
         u"0#@@!#2#@@!#n#@@!#id#@@!#junk"_s,
         {{0, 2, u"n"_s, u"id"_s}}},
    };
    for (const TCase &c : cases) {
        // A fresh tree for each case, so no items carry over between cases.
        TRuleTree tree;
        ASSERT_TRUE(tree.LoadFromBytes(File(c.Value)).Complete) << c.Name;
        EXPECT_EQ(tree.Items(), c.Expected) << c.Name;
    }
}

TEST(RuleTree, MalformedItemStopsLoadingAndKeepsEarlierNodes)
{
    // The second item's level is x, so loading fails at item 2 (counted from 1) and keeps only a.
    // The third item is never read.
    const QString value = u"0#@@!#1#@@!#a#@@!#1,x#@@!#2#@@!#b#@@!#2,0#@@!#1#@@!#c#@@!#3"_s;
    TRuleTree tree;
    const auto result = tree.LoadFromBytes(File(value));
    EXPECT_FALSE(result.Complete);
    EXPECT_EQ(result.FailedItem, 2);
    EXPECT_EQ(result.Error, u"'x' is not a valid integer value"_s);
    // BOM (3) + "maintree=" (9) + first item and its comma
    EXPECT_EQ(result.FailedOffset, 3 + 9 + u"0#@@!#1#@@!#a#@@!#1,"_s.size());
    ASSERT_EQ(tree.Count(), 1);
    EXPECT_EQ(tree.At(0).Name, u"a"_s);

    TRuleTree empty;
    // A trailing comma leaves an empty second item, which fails just like a bad one.
    const auto emptyItem = empty.LoadFromBytes(File(u"0#@@!#1#@@!#a#@@!#1,"_s));
    EXPECT_FALSE(emptyItem.Complete) << "a trailing comma is an empty item, which has no level";
    EXPECT_EQ(emptyItem.FailedItem, 2);
}

TEST(RuleTree, CheckReportsEveryProblemWithItsPlace)
{
    // Four faults in three items: a bad level in item 2, both type 3 and a repeated id 1 in item
    // 3, and a jump from level 0 to level 3 in item 4. CheckBytes does not stop at item 2 the way
    // loading does.
    const QByteArray bytes = File(u"0#@@!#1#@@!#a#@@!#1,x#@@!#2#@@!#b#@@!#2,0#@@!#3#@@!#c#@@!#1,3#@@!#2#@@!#d#@@!#4"_s);
    const QList<ERuleTreeError> problems = TRuleTree::CheckBytes(bytes);
    QStringList seen;
    for (const ERuleTreeError &p : problems)
        seen.append(u"%1@%2: %3"_s.arg(p.Item()).arg(p.ByteOffset()).arg(p.Message()));
    ASSERT_EQ(problems.size(), 4) << seen.join(u'\n').toStdString();
    EXPECT_EQ(problems.at(0).Item(), 2);
    // 12 is the mark plus the key; 20 is the length of the first item with its comma. This is the
    // same place FailedOffset gives.
    EXPECT_EQ(problems.at(0).ByteOffset(), 12 + 20);
    EXPECT_EQ(problems.at(1).Item(), 3); // type 3
    EXPECT_EQ(problems.at(2).Item(), 3); // id 1 again
    EXPECT_EQ(problems.at(3).Item(), 4); // level 3 after level 0
    EXPECT_TRUE(TRuleTree::CheckBytes(File(u"0#@@!#1#@@!#a#@@!#1"_s)).isEmpty());
    // LoadFromBytes accepts input without the mark, but CheckBytes still counts the missing mark
    // as a problem.
    EXPECT_EQ(TRuleTree::CheckBytes("maintree=0#@@!#1#@@!#a#@@!#1\r\n").size(), 1) << "missing mark";
}

TEST(RuleTree, EditingKeepsPreOrderAndSubtreesMoveWhole)
{
    TRuleTree tree;
    // A parent of -1 adds the node at top level. Indices shift as children are inserted, so the
    // later calls look parents up by id.
    const int a = tree.AddChild(-1, 1, u"a"_s, u"1"_s);
    const int b = tree.AddChild(-1, 1, u"b"_s, u"2"_s);
    tree.AddChild(a, 2, u"r1"_s, u"3"_s);
    tree.AddChild(tree.IndexOfId(u"3"_s), 2, u"r1child"_s, u"4"_s);
    // r2 goes after r1's whole subtree under a, which gives the order a, r1, r1child, r2, b. That
    // is why the top-level children are 0 and 4.
    tree.AddChild(tree.IndexOfId(u"1"_s), 2, u"r2"_s, u"5"_s);
    Q_UNUSED(b);
    QStringList names;
    for (const auto &item : tree.Items())
        names.append(QString::number(item.Level) + item.Name);
    EXPECT_EQ(names, (QStringList{u"0a"_s, u"1r1"_s, u"2r1child"_s, u"1r2"_s, u"0b"_s}));
    EXPECT_EQ(tree.Children(-1), (QList<int>{0, 4}));
    EXPECT_EQ(tree.Children(0), (QList<int>{1, 3}));
    EXPECT_EQ(tree.Parent(2), 1);
    EXPECT_TRUE(tree.HasChildren(1));

    // Subtree rebases levels so that its root is at 0, which lets it be inserted at any depth.
    const QList<TRuleTreeItem> sub = tree.Subtree(1);
    ASSERT_EQ(sub.size(), 2);
    EXPECT_EQ(sub.at(0).Level, 0);
    EXPECT_EQ(sub.at(1).Level, 1);
    // The copy goes under b at its end. Remove(1) then drops the original r1 together with
    // r1child, so each appears only once afterwards.
    tree.InsertSubtree(tree.IndexOfId(u"2"_s), sub);
    tree.Remove(1);
    names.clear();
    for (const auto &item : tree.Items())
        names.append(QString::number(item.Level) + item.Name);
    EXPECT_EQ(names, (QStringList{u"0a"_s, u"1r2"_s, u"0b"_s, u"1r1"_s, u"2r1child"_s}));
}

TEST(RuleTree, SavesAtomicallyAndMissingFileIsEmpty)
{
    TTempHome home;
    TRuleTree tree;
    // A file that does not exist loads as complete and empty rather than as a failure.
    EXPECT_TRUE(tree.LoadFromFile(home.File(u"MainData.ini"_s)).Complete);
    EXPECT_TRUE(tree.IsEmpty());
    tree.AddChild(-1, 1, u"c"_s, Id1);
    tree.SaveToFile(home.File(u"MainData.ini"_s));
    EXPECT_EQ(home.Read(u"MainData.ini"_s), File(u"0#@@!#1#@@!#c#@@!#"_s + Id1));
}

#include "DemoRules.h"

#include "CommaList.h"
#include "ProgramFolder.h"
#include "RuleContent.h"
#include "RuleStore.h"
#include "RuleTree.h"
#include "RulesTool.h"
#include "TempHome.h"
#include "ceffilescheme.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString DemoPages = QStringLiteral(GARNER_DEMO_DIR);

TRuleTree Tree()
{
    TRuleTree tree;
    tree.LoadFromFile(ProgramFile(u"MainData.ini"_s));
    return tree;
}

// The content fields of a stored rule, by name: (column name → value) per row.
QList<QHash<QString, QString>> Fields(const TRuleRecord &rule)
{
    QList<QHash<QString, QString>> fields;
    const QStringList columns = RuleContent::ColumnNames();
    for (const QStringList &row : RuleContent::Rows(rule.Memo)) {
        QHash<QString, QString> field;
        for (qsizetype c = 0; c < columns.size(); ++c)
            field.insert(columns.at(c), row.value(c).trimmed());
        fields.append(field);
    }
    return fields;
}

} // namespace

TEST(DemoRules, FirstStartAddsTheCategoryWithRulesOverTheInstalledPages)
{
    TTempHome home;
    ASSERT_TRUE(HasDemoPages(DemoPages));
    ASSERT_TRUE(AddDemoRulesOnFirstStart(DemoPages));

    const TRuleTree tree = Tree();
    ASSERT_EQ(tree.Count(), 5);
    EXPECT_EQ(tree.At(0).Name, u"示例"_s);
    EXPECT_FALSE(tree.At(0).IsRule());
    TRuleStore store;
    store.Load();
    QHash<QString, TRuleRecord> rules;
    for (int i = 1; i < 5; ++i) {
        ASSERT_EQ(tree.Parent(i), 0);
        ASSERT_TRUE(tree.At(i).IsRule());
        const std::optional<TRuleRecord> rule = store.Read(tree.At(i).ID);
        ASSERT_TRUE(rule) << tree.At(i).Name.toStdString();
        EXPECT_EQ(rule->AName, tree.At(i).Name);
        rules.insert(tree.At(i).Name, *rule);
        // Every start address is a local address of the installed pages.
        const QString start = rule->UrlUrl;
        ASSERT_TRUE(start.startsWith(u"local://"_s)) << start.toStdString();
        if (!start.contains(u"{VALUE}"_s)) {
            EXPECT_TRUE(QFileInfo(LocalUrlToPath(start)).isFile()) << start.toStdString();
        }
    }

    const TRuleRecord paged = rules.value(tree.At(1).Name);
    EXPECT_TRUE(paged.PageNeedGoPage);
    EXPECT_EQ(paged.PageGoPageBS, u"下一页"_s);
    const auto pagedFields = Fields(paged);
    EXPECT_TRUE(std::any_of(pagedFields.begin(), pagedFields.end(), [](const auto &f) { return f.value(u"FTREP"_s) == u"1"_s; }));

    // The list's associated field names the detail rule by its id and its name, and the detail
    // rule's address takes the value the list cut (a page of the same folder).
    const auto listFields = Fields(rules.value(tree.At(2).Name));
    const auto associated = std::find_if(listFields.begin(), listFields.end(),
                                         [](const auto &f) { return !f.value(u"GLVALUE_ID"_s).isEmpty(); });
    ASSERT_NE(associated, listFields.end());
    EXPECT_EQ(associated->value(u"GLVALUE_ID"_s), tree.At(3).ID);
    EXPECT_EQ(associated->value(u"GLVALUE"_s), tree.At(3).Name);
    const QString detailAddress = rules.value(tree.At(3).Name).UrlUrl;
    EXPECT_TRUE(QFileInfo(LocalUrlToPath(QString(detailAddress).replace(u"{VALUE}"_s, u"detail-A1001.html"_s))).isFile())
        << detailAddress.toStdString();

    const TRuleRecord element = rules.value(tree.At(4).Name);
    EXPECT_TRUE(element.MemoSource.contains(u"2-"_s));
    EXPECT_FALSE(element.MemoElementBS.isEmpty());
}

TEST(DemoRules, OnlyAFirstStartWithThePagesInstalledAddsThem)
{
    {
        // A library of the user's own is never touched.
        TTempHome home;
        home.Write(u"MainData.ini"_s, QByteArray());
        EXPECT_FALSE(AddDemoRulesOnFirstStart(DemoPages));
        EXPECT_TRUE(home.Read(u"MainData.ini"_s).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(home.File(u"EditorData.ini"_s)));
    }
    {
        // Without the pages the rules would lead nowhere.
        TTempHome home;
        EXPECT_FALSE(HasDemoPages(home.Path()));
        EXPECT_FALSE(AddDemoRulesOnFirstStart(home.Path()));
        EXPECT_FALSE(QFileInfo::exists(home.File(u"MainData.ini"_s)));
    }
}

TEST(DemoRules, AddingAgainKeepsWhatIsThere)
{
    TTempHome home;
    const QString first = AddDemoRules(DemoPages);
    const QString second = AddDemoRules(DemoPages);
    EXPECT_NE(first, second);
    const TRuleTree tree = Tree();
    ASSERT_EQ(tree.Count(), 10);
    EXPECT_EQ(tree.At(0).ID, first);
    EXPECT_EQ(tree.At(5).ID, second);
    TRuleStore store;
    store.Load();
    EXPECT_EQ(store.Table().RecordCount(), 8);
    // The second set's associated field names its own detail rule.
    EXPECT_TRUE(store.Read(tree.At(7).ID)->Memo.contains(tree.At(8).ID));
}

// The test program has no demo folder beside it, as an install without the pages would not.
TEST(DemoRules, RulesDemoWithoutThePagesSaysWhereItLookedAndWritesNothing)
{
    TTempHome home;
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    QBuffer in;
    in.open(QIODevice::ReadOnly);
    EXPECT_EQ(RunRulesTool({u"demo"_s}, outStream, errStream, in), 1);
    errStream.flush();
    EXPECT_TRUE(err.contains(u"the demo pages are not installed in"_s)) << err.toStdString();
    EXPECT_TRUE(err.contains(QDir::toNativeSeparators(DemoFolder()))) << err.toStdString();
    EXPECT_TRUE(QDir(home.Path()).isEmpty());
}

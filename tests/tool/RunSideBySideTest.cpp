// Many rules of one command: side by side in processes of their own (--jobs), and one share of
// the selection per job of a scheduler (--shard).

#include "RunSite.h"
#include "ToolSiteTest.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class RunSideBySideTest : public TToolSiteTest
{
protected:
    void SetUp() override
    {
        ServeRunSite(Server, {{u"A1"_s, u"A2"_s}, {u"B1"_s, u"B2"_s, u"B3"_s}});
        Begin(u"Tests"_s, u"0.2"_s);
    }

    QString PutList(const QString &name, const QString &page)
    {
        return Put(ListRule(name, Server.Url(page).toString(), false, false));
    }

    // A rule that logs in without a password: its run ends at once with status 5, before any page.
    QString PutLoginWithoutPassword(const QString &name)
    {
        QJsonObject rule = ListRule(name, Server.Url(u"/login.html"_s).toString(), false, false);
        rule.insert(u"KEY"_s, QJsonObject{{u"KEY_LOGIN"_s, u"1"_s}, {u"Key_LoginPostBS"_s, u"id=\"go\""_s}});
        return Put(rule);
    }

    static QStringList RuleIds(const TToolResult &result)
    {
        QStringList ids;
        for (const QJsonObject &line : result.JsonLines())
            ids.append(line.value(u"rule"_s).toString());
        return ids;
    }
};

TEST_F(RunSideBySideTest, JobsRunEachRuleOnceInItsOwnProcessAndEndWithTheWorstStatus)
{
    const QString first = PutList(u"first"_s, u"/list1.html"_s);
    const QString second = PutList(u"second"_s, u"/list2.html"_s);
    const QString login = PutLoginWithoutPassword(u"login"_s);

    // The first rule is named by id and again through its category: it runs once.
    const TToolResult result = Tool.Run({u"run"_s, first, u"--category"_s, u"Tests"_s, u"--jobs"_s, u"2"_s,
                                         u"--export"_s, Home.File(u"out.csv"_s), u"--log"_s, Home.File(u"run.log"_s)});
    EXPECT_EQ(result.ExitCode, 5) << result.Err.toStdString() << LogText().toStdString();
    QStringList ids = RuleIds(result);
    ids.sort();
    QStringList expected = {first, second, login};
    expected.sort();
    EXPECT_EQ(ids, expected) << result.Out.toStdString();
    EXPECT_EQ(Server.Requests().count(u"/list1.html"_s), 1) << Server.Requests().join(u' ').toStdString();
    EXPECT_EQ(Server.Requests().count(u"/list2.html"_s), 1);

    for (const QJsonObject &line : result.JsonLines()) {
        const QString id = line.value(u"rule"_s).toString();
        SCOPED_TRACE(id.toStdString());
        EXPECT_GT(line.value(u"peak_mb"_s).toInt(), 0);
        if (id == login)
            continue;
        EXPECT_EQ(line.value(u"ended"_s).toString(), u"single-page"_s);
        EXPECT_EQ(line.value(u"records"_s).toInt(), id == first ? 2 : 3);
        const QString file = Home.File(u"out-%1.csv"_s.arg(id));
        EXPECT_EQ(line.value(u"export"_s).toString(), file);
        EXPECT_TRUE(QFileInfo(file).size() > 0) << file.toStdString();
    }

    // The two list rules ran at once: both had started before either ended.
    const QString log = LogText();
    const qsizetype secondStart = log.indexOf(u"started in process"_s, log.indexOf(u"started in process"_s) + 1);
    const qsizetype firstEnd = log.indexOf(u"搜索结束！(T)"_s);
    EXPECT_GE(secondStart, 0) << log.toStdString();
    EXPECT_LT(secondStart, firstEnd) << log.toStdString();
}

TEST_F(RunSideBySideTest, ShardsAreDisjointSharesThatCoverTheCategory)
{
    // Positions 0 to 4; the one at position 2 collects, the others end at once.
    QStringList rules;
    for (int position = 0; position < 5; ++position)
        rules.append(position == 2 ? PutList(u"list"_s, u"/list1.html"_s) : PutLoginWithoutPassword(u"rule %1"_s.arg(position)));

    const QList<QStringList> expected = {{rules.at(0), rules.at(3)}, {rules.at(1), rules.at(4)}, {rules.at(2)}};
    QSet<QString> covered;
    for (int shard = 0; shard < 3; ++shard) {
        // The middle pod is told its index as an Indexed Job tells it.
        const QString given = shard == 1 ? u"auto/3"_s : u"%1/3"_s.arg(shard);
        Tool.SetEnv(u"JOB_COMPLETION_INDEX"_s, QString::number(shard));
        const TToolResult result = Tool.Run({u"run"_s, u"--category"_s, u"Tests"_s, u"--shard"_s, given,
                                             u"--export"_s, Home.File(u"out.csv"_s)});
        SCOPED_TRACE(shard);
        EXPECT_EQ(RuleIds(result), expected.at(shard)) << result.Err.toStdString();
        for (const QString &id : RuleIds(result)) {
            EXPECT_FALSE(covered.contains(id));
            covered.insert(id);
        }
        EXPECT_TRUE(result.Err.contains(u"shard %1/3: %2 of the 5 rules selected"_s.arg(shard).arg(expected.at(shard).size())))
            << result.Err.toStdString();
    }
    EXPECT_EQ(covered, QSet<QString>(rules.begin(), rules.end()));
    // A shard of one rule still names its export per rule, as the shards beside it do.
    EXPECT_TRUE(QFileInfo::exists(Home.File(u"out-%1.csv"_s.arg(rules.at(2)))));
    EXPECT_FALSE(QFileInfo::exists(Home.File(u"out.csv"_s)));

    // More jobs than rules: a job whose shard is empty runs nothing and succeeds.
    const TToolResult empty = Tool.Run({u"run"_s, u"--category"_s, u"Tests"_s, u"--shard"_s, u"7/8"_s});
    EXPECT_EQ(empty.ExitCode, 0) << empty.Err.toStdString();
    EXPECT_TRUE(empty.Out.isEmpty()) << empty.Out.toStdString();
}

} // namespace

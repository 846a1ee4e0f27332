// The demo a newcomer meets: the rules "rules demo" (and a first start) add, run over the
// pages installed beside the executable.

#include "TempHome.h"
#include "ToolProcess.h"

#include <QFile>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class DemoRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Tool.RulesCommand({u"demo"_s}).isEmpty());
        Tool.SetEnv(u"GARNER_RUN_INTERVAL_SCALE"_s, u"0.2"_s);
    }

    QString Log() const { return QString::fromUtf8(Home.Read(u"run.log"_s)); }

    TTempHome Home;
    TToolProcess Tool{Home.Path()};
};

TEST_F(DemoRunTest, DemoRulesCollectTheirRecordsFromTheBundledPages)
{
    const TToolResult result = Tool.Run({u"run"_s, u"--category"_s, u"示例"_s, u"--log"_s, Home.File(u"run.log"_s),
                                         u"--export"_s, Home.File(u"demo.csv"_s)});
    ASSERT_EQ(result.ExitCode, 0) << result.Err.toStdString() << Log().toStdString();
    // The detail rule is only reached through the list's associated field.
    EXPECT_TRUE(result.Err.contains(u"runs only as an associated rule"_s)) << result.Err.toStdString();

    const QList<QJsonObject> lines = result.JsonLines();
    ASSERT_EQ(lines.size(), 3) << result.Out.toStdString();
    const struct
    {
        QString Ended;
        int Records, Filtered, Pages;
    } expected[] = {
        {u"no-next-page"_s, 10, 2, 3}, // three pages, each repeating the last record of the one before
        {u"single-page"_s, 4, 0, 1},   // the first page, whose records lead to the detail pages
        {u"single-page"_s, 5, 0, 1},   // the list a script fills, taken from its element
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(lines.at(i).value(u"name"_s).toString().toStdString());
        EXPECT_EQ(lines.at(i).value(u"ended"_s).toString(), expected[i].Ended);
        EXPECT_EQ(lines.at(i).value(u"records"_s).toInt(), expected[i].Records);
        EXPECT_EQ(lines.at(i).value(u"filtered"_s).toInt(), expected[i].Filtered);
        EXPECT_EQ(lines.at(i).value(u"pages"_s).toInt(), expected[i].Pages);
    }
    // The third page, saved in GB18030, gave its names and prices intact.
    QFile file(lines.at(0).value(u"export"_s).toString());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QString paged = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(paged.contains(u"木质衣架（十只装）,￥49.00,A1008"_s)) << paged.toStdString();
    EXPECT_EQ(paged.count(u"A1007"_s), 1);
}

TEST_F(DemoRunTest, DemoListGetsEveryDetailThroughItsAssociatedRule)
{
    const TToolResult result = Tool.Run({u"run"_s, u"--category"_s, u"示例"_s, u"--associated"_s,
                                         u"--log"_s, Home.File(u"run.log"_s)});
    ASSERT_EQ(result.ExitCode, 0) << result.Err.toStdString() << Log().toStdString();
    const QList<QJsonObject> lines = result.JsonLines();
    ASSERT_EQ(lines.size(), 3) << result.Out.toStdString();
    EXPECT_EQ(lines.at(1).value(u"ended"_s).toString(), u"associated-done"_s);
    EXPECT_TRUE(Log().contains(u"该关联规则返回值为：整块楠竹压制，两面可用，适合切菜与揉面。"_s)) << Log().toStdString();
}

} // namespace

/*
 * Sets up the fixture's home. Begin makes the category through the tool and optionally sets the
 * run pace, Put stores rules under that category, and LogText reads the home's run.log.
 */
#include "ToolSiteTest.h"

using namespace Qt::StringLiterals;

void TToolSiteTest::Begin(const QString &category, const QString &runScale)
{
    Category = Tool.RulesCommand({u"mkdir"_s, category});
    // An ASSERT here returns only from Begin, so the test body still runs with an empty Category.
    ASSERT_FALSE(Category.isEmpty());
    if (!runScale.isEmpty())
        Tool.SetEnv(u"GARNER_RUN_INTERVAL_SCALE"_s, runScale);
}

QString TToolSiteTest::Put(const QJsonObject &rule)
{
    const QString id = PutRule(Tool, Category, rule);
    EXPECT_FALSE(id.isEmpty());
    return id;
}

QString TToolSiteTest::LogText() const
{
    return QString::fromUtf8(Home.Read(u"run.log"_s));
}

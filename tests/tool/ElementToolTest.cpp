// Element rules from the command line: a run, the check, extract on a saved page and the
// self-test read the page's elements in the browser; a selector the browser rejects stops a
// run before it starts.

#include "RunSite.h"
#include "ToolSiteTest.h"

#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Tests drive the command-line tool against a local run site using a list rule whose fields are
// element selectors, built by ElementListRule from three ElementField entries so that the two
// tests differ only in the record selector. The first test stores the rule with Put and then runs
// the check, a run with CSV export, extract on a saved HTML file, and the self-test both on the
// live page and on the saved file. The second test stores a malformed record selector and expects
// the check and the run to reject it before the list page is ever requested.
QJsonObject ElementField(const QString &name, const QString &value)
{
    return QJsonObject{{u"NAME"_s, name}, {u"TCSTYLE"_s, u"4-元素选择"_s}, {u"VALUE"_s, value}};
}

// Every record of the site's list page: the name, the code and the link, absolute.
QJsonObject ElementListRule(const QString &name, const QString &address, const QString &records)
{
    // The fields take each record's b text, its i text and its a href made absolute; the records
    // argument goes into MEMO_RECORDSEL, the record selector.
    return QJsonObject{
        {u"ANAME"_s, name},
        {u"URL"_s, QJsonObject{{u"URL_URL"_s, address}}},
        {u"MEMO"_s, QJsonArray{ElementField(u"NAME"_s, u"EL_SELECTOR=b"_s), ElementField(u"CODE"_s, u"EL_SELECTOR=i"_s),
                               ElementField(u"LINK"_s, u"EL_SELECTOR=a,EL_TAKE=attr,EL_ATTR=href,EL_ABSOLUTE=1"_s)}},
        {u"MEMO2"_s, QJsonObject{{u"MEMO_SOURCE"_s, u"1-网页"_s}, {u"MEMO_WAINTTIME"_s, u"1"_s},
                                 {u"MEMO_RECORDSEL"_s, records}}},
    };
}

class ElementToolTest : public TToolSiteTest
{
protected:
    void SetUp() override
    {
        // One list page with three codes, so the run and the self-test each expect 3 records.
        ServeRunSite(Server, {{u"A1"_s, u"A2"_s, u"A3"_s}});
        Begin(u"Tests"_s, u"0.2"_s);
    }
};

} // namespace

TEST_F(ElementToolTest, RunCheckExtractAndTestReadThePagesElements)
{
    const QString address = Server.Url(u"/list1.html"_s).toString();
    const QString id = Put(ElementListRule(u"元素"_s, address, u"li.rec"_s));
    ASSERT_FALSE(id.isEmpty());

    const TToolResult check = Tool.Run({u"rules"_s, u"check"_s});
    EXPECT_EQ(check.ExitCode, 0) << check.Out.toStdString() << check.Err.toStdString();

    const TToolResult run = Tool.Run({u"run"_s, id, u"--export"_s, Home.File(u"out.csv"_s)});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.JsonLines().value(0).value(u"records"_s).toInt(), 3);
    QFile csv(Home.File(u"out.csv"_s));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString exported = QString::fromUtf8(csv.readAll());
    EXPECT_TRUE(exported.contains(u"Name of A2"_s)) << exported.toStdString();
    // EL_ABSOLUTE turns the page's link into a full server address, so the export holds the full
    // address of /d/A3.html.
    EXPECT_TRUE(exported.contains(Server.Url(u"/d/A3.html"_s).toString())) << exported.toStdString();

    // The same page saved to a file, read through the browser.
    const QString saved = Home.File(u"list.html"_s);
    {
        QFile page(saved);
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(u"<html><body><ul><li class=\"rec\"><b>Saved 1</b> <i>S1</i></li><li class=\"rec\"><b>Saved 2</b> "
                   "<i>S2</i> <a href=\"s2.html\">more</a></li></ul></body></html>"_s.toUtf8());
    }
    const TToolResult extract = Tool.Run({u"extract"_s, id, saved});
    ASSERT_EQ(extract.ExitCode, 0) << extract.Err.toStdString();
    EXPECT_TRUE(extract.Out.contains(u"Saved 1"_s)) << extract.Out.toStdString();
    EXPECT_TRUE(extract.Out.contains(u"Saved 2"_s)) << extract.Out.toStdString();
    EXPECT_TRUE(extract.Out.contains(u"file://"_s + Home.File(u"s2.html"_s))) << extract.Out.toStdString();
    EXPECT_TRUE(extract.Err.contains(u"本次共采集到[2]条记录"_s)) << extract.Err.toStdString();

    const TToolResult test = Tool.Run({u"rules"_s, u"test"_s, id, u"--json"_s});
    ASSERT_EQ(test.ExitCode, 0) << test.Out.toStdString() << test.Err.toStdString();
    const QJsonObject report = test.JsonLines().value(0);
    EXPECT_EQ(report.value(u"records"_s).toInt(), 3);
    // Field index 2 is LINK; every record on the live page carries a link, so filled is 3.
    EXPECT_EQ(report.value(u"fields"_s).toArray().at(2).toObject().value(u"filled"_s).toInt(), 3);

    // A saved page is opened in the browser for the test too.
    const TToolResult savedTest = Tool.Run({u"rules"_s, u"test"_s, id, u"--page"_s, saved, u"--json"_s});
    EXPECT_EQ(savedTest.ExitCode, 0) << savedTest.Out.toStdString() << savedTest.Err.toStdString();
    const QJsonArray fields = savedTest.JsonLines().value(0).value(u"fields"_s).toArray();
    EXPECT_EQ(savedTest.JsonLines().value(0).value(u"records"_s).toInt(), 2) << savedTest.Out.toStdString();
    EXPECT_EQ(fields.at(0).toObject().value(u"samples"_s).toArray(), (QJsonArray{u"Saved 1"_s, u"Saved 2"_s}));
    // Saved 1 has no a element, so one of the two saved records leaves LINK empty.
    EXPECT_EQ(fields.at(2).toObject().value(u"empty"_s).toInt(), 1);
}

TEST_F(ElementToolTest, ARejectedSelectorIsNamedAndNothingRuns)
{
    const QString address = Server.Url(u"/list1.html"_s).toString();
    const QString id = Put(ElementListRule(u"坏选择器"_s, address, u"li.rec >"_s));
    ASSERT_FALSE(id.isEmpty());

    const TToolResult check = Tool.Run({u"rules"_s, u"check"_s});
    // The check exits 1 and the run exits 2, and both messages quote the selector exactly as
    // stored.
    EXPECT_EQ(check.ExitCode, 1);
    EXPECT_TRUE(check.Out.contains(u"记录选择器[li.rec >]有误"_s)) << check.Out.toStdString();

    const TToolResult run = Tool.Run({u"run"_s, id});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.Err.contains(u"记录选择器[li.rec >]有误"_s)) << run.Err.toStdString();
    // Every request is scanned, so the test proves the run stopped before fetching the list page,
    // not merely that it failed after loading it.
    for (const THttpRequest &request : Server.FullRequests())
        EXPECT_NE(request.Path, u"/list1.html"_s) << "nothing runs";
}

// garner-tool run day after day: only new records, going on after a stop or a crash, a proxy
// and a user agent. Every run is a program of its own, so what a run knows of the runs
// before comes from the rule's result folder.

#include "RunSite.h"
#include "TestProxy.h"
#include "ToolSiteTest.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QList<QStringList> Pages(int count, int perPage, const QString &prefix)
{
    QList<QStringList> pages;
    for (int p = 1; p <= count; ++p) {
        QStringList page;
        for (int r = 1; r <= perPage; ++r)
            page.append(u"%1%2x%3"_s.arg(prefix).arg(p).arg(r));
        pages.append(page);
    }
    return pages;
}

class DailyRunTest : public TToolSiteTest
{
protected:
    void SetUp() override { Begin(u"Daily"_s, u"0.2"_s); }

    int RequestsOf(const QString &path) const { return int(Server.Requests().count(path)); }
    // The saved results as the results command exports them, one CSV line per row.
    QStringList SavedRows(const QString &id)
    {
        const TToolResult result = Tool.Run({u"results"_s, id, u"--export"_s, Home.File(u"rows.csv"_s)});
        EXPECT_EQ(result.ExitCode, 0) << result.Err.toStdString();
        const QStringList lines = QString::fromUtf8(Home.Read(u"rows.csv"_s)).remove(u'\r').split(u'\n', Qt::SkipEmptyParts);
        return lines.mid(1);
    }
};

TEST_F(DailyRunTest, OnlyNewRecordsAcrossRestartsStopsOnTheFirstPageWithoutNews)
{
    ServeRunSite(Server, {{u"A1"_s, u"A2"_s, u"A3"_s}, {u"A4"_s, u"A5"_s, u"A6"_s}, {u"A7"_s, u"A8"_s}});
    // The option by the command line; the second rule has it stored.
    const QString byOption = Put(ListRule(u"by option"_s, Server.Url(u"/list1.html"_s).toString(), true, false));
    QJsonObject stored = ListRule(u"stored"_s, Server.Url(u"/list1.html"_s).toString(), true, false);
    stored.insert(u"PAGE"_s, QJsonObject{{u"PAGE_NEEDGOPAGE"_s, u"1"_s}, {u"PAGE_GOPAGEBS"_s, u"下一页"_s},
                                         {u"PAGE_ONLYNEW"_s, u"1"_s}});
    const QString byRule = Put(stored);

    for (const QString &id : {byOption, byRule}) {
        const TToolResult first = Tool.Run({u"run"_s, id, u"--only-new"_s});
        ASSERT_EQ(first.ExitCode, 0) << first.Err.toStdString();
        const QJsonObject line = first.JsonLines().value(0);
        EXPECT_EQ(line.value(u"records"_s).toInt(), 8);
        EXPECT_EQ(line.value(u"new"_s).toInt(), 8);
        EXPECT_EQ(line.value(u"ended"_s).toString(), u"no-next-page"_s);
    }

    // Three records came, newest first: the list pushes the old ones one page on.
    ServeRunSite(Server, {{u"N1"_s, u"N2"_s, u"N3"_s}, {u"A1"_s, u"A2"_s, u"A3"_s}, {u"A4"_s, u"A5"_s, u"A6"_s},
                          {u"A7"_s, u"A8"_s}});
    const int thirdPageBefore = RequestsOf(u"/list3.html"_s);
    const struct
    {
        QString Id;
        QStringList Args;
    } runs[] = {{byOption, {u"--only-new"_s}}, {byRule, {}}};
    for (const auto &run : runs) {
        const TToolResult second = Tool.Run(QStringList{u"run"_s, run.Id, u"--log"_s, Home.File(u"run.log"_s)} + run.Args);
        ASSERT_EQ(second.ExitCode, 0) << LogText().toStdString();
        const QJsonObject line = second.JsonLines().value(0);
        EXPECT_EQ(line.value(u"records"_s).toInt(), 3);
        EXPECT_EQ(line.value(u"new"_s).toInt(), 3);
        EXPECT_EQ(line.value(u"ended"_s).toString(), u"no-new"_s);
        EXPECT_EQ(line.value(u"pages"_s).toInt(), 2);
        const QStringList rows = SavedRows(run.Id);
        ASSERT_EQ(rows.size(), 8 + 3);
        EXPECT_TRUE(rows.at(8).contains(u"N1"_s)) << rows.join(u'|').toStdString();
        EXPECT_TRUE(rows.at(10).contains(u"N3"_s));
    }
    EXPECT_TRUE(LogText().contains(u"本页新记录[3]条"_s)) << LogText().toStdString();
    EXPECT_TRUE(LogText().contains(u"本页新记录[0]条"_s));
    EXPECT_TRUE(LogText().contains(u"本页没有新记录，停止翻页！NoNew!"_s));
    // Paging stopped on the second page: the third was never asked for.
    EXPECT_EQ(RequestsOf(u"/list3.html"_s), thirdPageBefore);
}

// A run stopped (SIGTERM) or killed (SIGKILL) on its third page goes on with --resume from
// the third page: every record once, numbered on, page numbers going on.
TEST_F(DailyRunTest, ResumeGoesOnFromTheThirdPageAfterAStopOrACrash)
{
    Tool.SetEnv(u"GARNER_RUN_INTERVAL_SCALE"_s, u"0.5"_s);
    ServeRunSite(Server, Pages(6, 2, u"R"_s));
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "SIGKILL" : "SIGTERM");
        const QString id = Put(ListRule(u"resumed"_s, Server.Url(u"/list1.html"_s).toString(), true, false));
        QFile::remove(Home.File(u"run.log"_s));
        Tool.Start({u"run"_s, id, u"--log"_s, Home.File(u"run.log"_s)});
        ASSERT_TRUE(TToolProcess::WaitUntil([&] { return LogText().contains(u"成功跳转到第3页！"_s); }, 120000))
            << LogText().toStdString();
        if (kill)
            Tool.Kill();
        else
            Tool.Terminate();
        const TToolResult stopped = Tool.Finish();
        EXPECT_EQ(stopped.Crashed, kill);
        const int pageOneBefore = RequestsOf(u"/list1.html"_s);

        const TToolResult resumed = Tool.Run({u"run"_s, id, u"--resume"_s, u"--log"_s, Home.File(u"run.log"_s)});
        ASSERT_EQ(resumed.ExitCode, 0) << LogText().toStdString();
        EXPECT_EQ(resumed.JsonLines().value(0).value(u"ended"_s).toString(), u"no-next-page"_s);
        // The stop came on the third page, or just after it was saved whole.
        EXPECT_TRUE(LogText().contains(u"从第3页继续采集"_s) || LogText().contains(u"从第4页继续采集"_s))
            << LogText().toStdString();
        EXPECT_EQ(RequestsOf(u"/list1.html"_s), pageOneBefore);

        const QStringList rows = SavedRows(id);
        ASSERT_EQ(rows.size(), 12) << rows.join(u'\n').toStdString();
        for (int i = 0; i < 12; ++i) {
            const int page = i / 2 + 1;
            EXPECT_TRUE(rows.at(i).contains(u"R%1x%2"_s.arg(page).arg(i % 2 + 1))) << rows.at(i).toStdString();
            EXPECT_TRUE(rows.at(i).startsWith(u"%1,"_s.arg(i + 1, 6, 10, QChar(u'0')))) << rows.at(i).toStdString();
            EXPECT_TRUE(rows.at(i).contains(u"第[%1]页"_s.arg(page))) << rows.at(i).toStdString();
        }
        // The run ended normally: there is nothing left to go on from.
        const TToolResult again = Tool.Run({u"run"_s, id, u"--resume"_s});
        EXPECT_EQ(again.ExitCode, 2);
        EXPECT_TRUE(again.Err.contains(u"no saved place"_s)) << again.Err.toStdString();
    }
}

TEST_F(DailyRunTest, AResumedRunWhosePageIsGoneStartsFromTheStartAddress)
{
    ServeRunSite(Server, Pages(4, 2, u"G"_s));
    const QString id = Put(ListRule(u"gone"_s, Server.Url(u"/list1.html"_s).toString(), true, true));
    Tool.SetEnv(u"GARNER_RUN_INTERVAL_SCALE"_s, u"0.5"_s);
    Tool.Start({u"run"_s, id, u"--log"_s, Home.File(u"run.log"_s)});
    ASSERT_TRUE(TToolProcess::WaitUntil([&] { return LogText().contains(u"成功跳转到第3页！"_s); }, 120000));
    Tool.Terminate();
    ASSERT_EQ(Tool.Finish().ExitCode, 130);

    // The list shrank to one page; the others are gone.
    ServeRunSite(Server, {{u"G1x1"_s, u"G1x2"_s}});
    for (const QString &page : {u"/list2.html"_s, u"/list3.html"_s, u"/list4.html"_s})
        Server.Handle(page, [](const THttpRequest &) {
            THttpReply reply;
            reply.Status = "404 Not Found";
            reply.Body = "gone";
            return reply;
        });
    const int pageOneBefore = RequestsOf(u"/list1.html"_s);
    const TToolResult resumed = Tool.Run({u"run"_s, id, u"--resume"_s, u"--log"_s, Home.File(u"run.log"_s)});
    EXPECT_TRUE(LogText().contains(u"]已无法打开（HTTP 404），从起始网址重新开始采集："_s + Server.Url(u"/list1.html"_s).toString()))
        << LogText().toStdString();
    EXPECT_EQ(RequestsOf(u"/list1.html"_s), pageOneBefore + 1);
    // The list now ends at its first page; the codes filter what was saved already.
    const QJsonObject line = resumed.JsonLines().value(0);
    EXPECT_EQ(line.value(u"records"_s).toInt(), 0) << resumed.Out.toStdString();
    EXPECT_EQ(line.value(u"ended"_s).toString(), u"no-next-page"_s);
}

TEST_F(DailyRunTest, ProxyAndUserAgentOfTheRuleOrTheRun)
{
    ServeRunSite(Server, {{u"P1"_s, u"P2"_s}, {u"P3"_s}});
    TTestProxy proxy(quint16(Server.Url(u"/"_s).port()));
    // A host no resolver knows: only the proxy can reach it.
    QJsonObject rule = ListRule(u"proxied"_s, u"http://garner-site.invalid/list1.html"_s, true, false);
    rule.insert(u"URL"_s, QJsonObject{{u"URL_URL"_s, u"http://garner-site.invalid/list1.html"_s},
                                      {u"URL_PROXY"_s, proxy.Address()},
                                      {u"URL_USERAGENT"_s, u"GarnerTest/1.0 (rule)"_s}});
    const QString id = Put(rule);

    const TToolResult byRule = Tool.Run({u"run"_s, id, u"--log"_s, Home.File(u"run.log"_s)});
    ASSERT_EQ(byRule.ExitCode, 0) << LogText().toStdString();
    EXPECT_EQ(byRule.JsonLines().value(0).value(u"records"_s).toInt(), 3);
    // Not collecting only new records: the line has no count of them.
    EXPECT_TRUE(byRule.JsonLines().value(0).value(u"new"_s).isNull()) << byRule.Out.toStdString();
    EXPECT_TRUE(proxy.Forwarded().contains(u"/list1.html"_s)) << proxy.Forwarded().join(u' ').toStdString();
    EXPECT_TRUE(proxy.Forwarded().contains(u"/list2.html"_s));
    EXPECT_EQ(Server.Requests().count(u"/list2.html"_s), proxy.Forwarded().count(u"/list2.html"_s));
    ASSERT_FALSE(proxy.UserAgents().isEmpty());
    for (const QString &agent : proxy.UserAgents())
        EXPECT_EQ(agent, u"GarnerTest/1.0 (rule)"_s);

    // The run's own proxy asks for a login: the rule's proxy user and password answer it.
    TTestProxy guarded(quint16(Server.Url(u"/"_s).port()));
    guarded.RequireLogin("agent", "pr0xy-s3cret");
    QJsonObject url = rule.value(u"URL"_s).toObject();
    url.insert(u"URL_PROXYUSER"_s, u"agent"_s);
    url.insert(u"URL_PROXYPWD"_s, u"pr0xy-s3cret"_s);
    rule.insert(u"URL"_s, url);
    rule.insert(u"ANAME"_s, u"guarded"_s);
    const QString guardedId = Put(rule);
    const TToolResult byRun = Tool.Run({u"run"_s, guardedId, u"--proxy"_s, guarded.Address(), u"--user-agent"_s,
                                        u"GarnerTest/2.0 (run)"_s, u"--log"_s, Home.File(u"run.log"_s)});
    ASSERT_EQ(byRun.ExitCode, 0) << LogText().toStdString();
    EXPECT_EQ(byRun.JsonLines().value(0).value(u"records"_s).toInt(), 3);
    EXPECT_GE(guarded.Refused407(), 1);
    EXPECT_TRUE(guarded.Forwarded().contains(u"/list2.html"_s));
    EXPECT_TRUE(guarded.UserAgents().contains(u"GarnerTest/2.0 (run)"_s));
    EXPECT_FALSE(guarded.UserAgents().contains(u"GarnerTest/1.0 (rule)"_s));
    for (const QString &text : {byRun.Out, byRun.Err, LogText(), QString::fromUtf8(Home.Read(u"EditorData.ini"_s))})
        EXPECT_FALSE(text.contains(u"pr0xy-s3cret"_s));
    // Shown and exported without the password.
    const TToolResult shown = Tool.Run({u"rules"_s, u"show"_s, guardedId, u"--show-password"_s});
    EXPECT_FALSE(shown.Out.contains(u"pr0xy-s3cret"_s)) << shown.Out.toStdString();
    EXPECT_TRUE(shown.Out.contains(u"\"URL_PROXYPWD\": \"******\""_s)) << shown.Out.toStdString();

    // A proxy that refuses the connection ends the run at once with its own ending.
    const TToolResult refused = Tool.Run({u"run"_s, id, u"--proxy"_s, u"http://127.0.0.1:%1"_s.arg(RefusingPort()),
                                          u"--log"_s, Home.File(u"run.log"_s)});
    EXPECT_EQ(refused.ExitCode, 7) << LogText().toStdString();
    EXPECT_EQ(refused.JsonLines().value(0).value(u"ended"_s).toString(), u"proxy"_s);
    EXPECT_TRUE(LogText().contains(u"代理服务器无法连接，采集结束！Proxy!"_s));
    EXPECT_LT(refused.JsonLines().value(0).value(u"seconds"_s).toDouble(), 60.0);
}

TEST_F(DailyRunTest, BadProxyUserAgentAndResumeRunNothingAndChangeNothing)
{
    ServeRunSite(Server, {{u"B1"_s}});
    const QString single = Put(ListRule(u"single"_s, Server.Url(u"/list1.html"_s).toString(), false, false));
    const QString paged = Put(ListRule(u"paged"_s, Server.Url(u"/list1.html"_s).toString(), true, false));
    QJsonObject badRule = ListRule(u"bad proxy"_s, Server.Url(u"/list1.html"_s).toString(), false, false);
    badRule.insert(u"URL"_s, QJsonObject{{u"URL_URL"_s, Server.Url(u"/list1.html"_s).toString()},
                                         {u"URL_PROXY"_s, u"proxy.example:8080"_s}});
    const QString badProxy = Put(badRule);
    const QByteArray storeBefore = Home.Read(u"EditorData.ini"_s);
    const QStringList before = QDir(Home.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const struct
    {
        QStringList Args;
        QString Message;
    } cases[] = {
        {{u"run"_s, paged, u"--proxy"_s, u"ftp://127.0.0.1:21"_s}, u"http:// or socks5://"_s},
        {{u"run"_s, paged, u"--proxy"_s, u"http://127.0.0.1"_s}, u"has no port"_s},
        {{u"run"_s, paged, u"--proxy"_s, u"http://127.0.0.1:70000"_s}, u"outside 1 to 65535"_s},
        {{u"run"_s, paged, u"--user-agent"_s, u"Garner\nX-Evil: 1"_s}, u"line break"_s},
        {{u"run"_s, badProxy}, u"is not of the form"_s},
        {{u"run"_s, single, u"--resume"_s}, u"does not page on"_s},
        {{u"run"_s, paged, u"--resume"_s}, u"no saved place"_s},
        {{u"run"_s, paged, u"--resume"_s, u"--clear"_s}, u"--clear"_s},
    };
    for (const auto &c : cases) {
        const TToolResult result = Tool.Run(c.Args);
        EXPECT_EQ(result.ExitCode, 2) << c.Args.join(u' ').toStdString() << "\n" << result.Err.toStdString();
        EXPECT_TRUE(result.Err.contains(c.Message)) << result.Err.toStdString();
        EXPECT_TRUE(result.Out.isEmpty()) << result.Out.toStdString();
    }
    EXPECT_EQ(QDir(Home.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(Home.Read(u"EditorData.ini"_s), storeBefore);
    EXPECT_TRUE(Server.Requests().isEmpty());
}

} // namespace

// garner-tool run over pages that misbehave: pages that raise the run's own report words,
// ask questions, open windows, and pages that cannot be had at all. Every run must end by
// itself, say why, and keep what it collected.

#include "RunSite.h"
#include "ToolSiteTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// A list page of the run site's shape (li.rec, name in <b>, code in <i>) with extra markup
// before the list and a next link of its own.
QByteArray ListPage(const QStringList &codes, const QString &before, const QString &next)
{
    QString html = u"<html><head><meta charset=\"utf-8\"></head><body>"_s + before + u"<ul>\n"_s;
    for (const QString &code : codes)
        html += u"<li class=\"rec\"><b>Name of %1</b> <i>%1</i></li>\n"_s.arg(code);
    return (html + u"</ul>"_s + next + u"</body></html>"_s).toUtf8();
}

// A server that takes connections and then either says nothing or hangs up at once.
class TMuteServer
{
public:
    explicit TMuteServer(bool hangUp)
    {
        FServer.listen(QHostAddress::LocalHost);
        QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [this, hangUp] {
            while (QTcpSocket *socket = FServer.nextPendingConnection()) {
                if (hangUp)
                    socket->abort();
                else
                    FKept.append(socket);
            }
        });
    }
    QString Url() const { return u"http://127.0.0.1:%1/next.html"_s.arg(FServer.serverPort()); }

private:
    QTcpServer FServer;
    QList<QTcpSocket *> FKept;
};

// An address where nothing listens.
QString RefusingUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return u"http://127.0.0.1:%1/list.html"_s.arg(port);
}

QByteArray CommandLine(qint64 pid)
{
    QFile command(u"/proc/%1/cmdline"_s.arg(pid));
    return command.open(QIODevice::ReadOnly) ? command.readAll() : QByteArray();
}

// The page processes the engine of process root started, found through /proc: started as
// renderers, or forked by the zygote that forks the renderers (the one without
// --no-zygote-sandbox, which forks the engine's helpers).
QList<qint64> RendererProcesses(qint64 root)
{
    QHash<qint64, qint64> parents;
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(u"/proc/%1/stat"_s.arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (after.size() > 1)
            parents.insert(pid, after.at(1).toLongLong());
    }
    QList<qint64> renderers;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        qint64 up = it.value();
        while (up > 1 && up != root)
            up = parents.value(up, 0);
        if (up != root)
            continue;
        const QByteArray own = CommandLine(it.key());
        const QByteArray parent = CommandLine(it.value());
        if (own.contains("--type=renderer")
            || (parent.contains("--type=zygote") && !parent.contains("--no-zygote-sandbox")))
            renderers.append(it.key());
    }
    return renderers;
}

// A process that has not ended (a zombie has, and is only waiting to be reaped).
bool ProcessLives(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state > 1 && state < line.size() && line.at(state) != 'Z' && line.at(state) != 'X';
}

class HostileRunTest : public TToolSiteTest
{
protected:
    void SetUp() override
    {
        // The load guard then waits 6 s: enough for a page of this site on a busy machine.
        Begin(u"Hostile"_s, u"0.2"_s);
    }

    // Runs a paged list rule from address; the JSON line and the log.
    TToolResult RunFrom(const QString &address, const QString &name)
    {
        const QString id = Put(ListRule(name, address, true, false));
        Home.Write(u"run.log"_s, QByteArray());
        return Tool.Run({u"run"_s, id, u"--log"_s, Home.File(u"run.log"_s)});
    }

    // The same for a run that must page to the last page and end normally there, with so many
    // records from so many pages; its JSON line.
    QJsonObject RunToTheEnd(const QString &address, const QString &name, int records, int pages)
    {
        const TToolResult result = RunFrom(address, name);
        const QString log = LogText();
        EXPECT_EQ(result.ExitCode, 0) << log.toStdString();
        const QJsonObject line = result.JsonLines().value(0);
        EXPECT_EQ(line.value(u"ended"_s).toString(), u"no-next-page"_s);
        EXPECT_EQ(line.value(u"records"_s).toInt(), records) << log.toStdString();
        EXPECT_EQ(line.value(u"saved"_s).toInt(), records);
        EXPECT_EQ(line.value(u"pages"_s).toInt(), pages);
        return line;
    }
};

TEST_F(HostileRunTest, PageThatRaisesTheRunsWordsAsksAndOpensWindowsIsCollectedToItsEnd)
{
    THttpTestServer other; // another port: another origin
    other.Serve(u"/ad.html"_s, "<html><body><script>alert('{NoneGoNext}'); alert('{hadGoNext}');</script></body></html>");
    const QString steer = u"<script>var answer = prompt('你的名字？', 'x');"
                          u"alert('{NoneGoNext}'); alert('{hadGoNext}'); alert('{ClickLoginPostBtn}');"
                          u"alert('{NoneGetElememntSource}k'); alert('{GetElememntSource}' + 'x'.repeat(100000));"
                          u"for (var i = 0; i < 5; ++i) window.open('/popup.html');"
                          u"setTimeout(function () { window.open('/popup.html'); }, 50);</script>"_s
                          + u"<iframe src=\""_s + other.Url(u"/ad.html"_s).toString() + u"\"></iframe>"_s;
    // The click on the next link itself raises a report word before the page turns.
    Server.Serve(u"/h1.html"_s, ListPage({u"A1"_s, u"A2"_s}, steer,
                                         u"<a href=\"/h2.html\" onclick=\"alert('{NoneGoNext}')\">下一页</a>"_s));
    Server.Serve(u"/h2.html"_s, ListPage({u"A3"_s, u"A4"_s},
                                         u"<script>for (var i = 0; i < 1000; ++i) alert('flood ' + i);"
                                         u"for (var i = 0; i < 3000; ++i) alert('again');</script>"_s
                                             + u"<script>document.write(String(prompt('again?')))</script>"_s,
                                         QString()));
    Server.Serve(u"/popup.html"_s, ListPage({u"POPUP"_s}, QString(), u"<a href=\"/popup.html\">下一页</a>"_s));

    const QJsonObject line = RunToTheEnd(Server.Url(u"/h1.html"_s).toString(), u"hostile"_s, 4, 2);
    const QString log = LogText();
    EXPECT_TRUE(log.contains(u"网页的输入框（prompt）已自动以空白回答：你的名字？"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"页面自行打开的弹出窗口没有打开："_s));
    EXPECT_FALSE(log.contains(u"成功提取到对应元素的源码"_s));
    EXPECT_FALSE(log.contains(u"成功点击登录按钮"_s));
    EXPECT_EQ(log.count(u"未能找到下一页，搜索结束！Normal!"_s), 1);
    EXPECT_FALSE(Server.Requests().contains(u"/popup.html"_s)) << Server.Requests().join(u' ').toStdString();
    EXPECT_TRUE(log.contains(u"[message] flood 999"_s));
    // The same message one after another is one line and its count.
    EXPECT_EQ(log.count(u"[message] again"_s), 2) << log.toStdString();
    EXPECT_TRUE(log.contains(u"[message] again (重复 2,999 次)"_s));

    const TToolResult saved = Tool.Run({u"results"_s, line.value(u"rule"_s).toString()});
    EXPECT_TRUE(saved.Out.startsWith(u"rows: 4\n"_s)) << saved.Out.toStdString();
}

TEST_F(HostileRunTest, AWindowTheNextPageOpensIsNotItsNextPageButANextLinkToANewWindowIs)
{
    // The page the next click reaches opens a window at once, well within the moments after
    // the click; its own next link opens in a new window.
    Server.Serve(u"/w1.html"_s, ListPage({u"W1"_s, u"W2"_s}, QString(), u"<a href=\"/w2.html\">下一页</a>"_s));
    Server.Serve(u"/w2.html"_s, ListPage({u"W3"_s, u"W4"_s}, u"<script>window.open('/wx.html');</script>"_s,
                                         u"<a href=\"/w3.html\" target=\"_blank\">下一页</a>"_s));
    Server.Serve(u"/w3.html"_s, ListPage({u"W5"_s}, QString(), QString()));
    Server.Serve(u"/wx.html"_s, ListPage({u"X1"_s, u"X2"_s}, QString(), QString()));

    const QJsonObject line = RunToTheEnd(Server.Url(u"/w1.html"_s).toString(), u"popup after click"_s, 5, 3);
    const QString log = LogText();
    EXPECT_TRUE(log.contains(u"页面自行打开的弹出窗口没有打开：http://127.0.0.1:%1/wx.html"_s.arg(Server.Url(u"/"_s).port())))
        << log.toStdString();
    EXPECT_FALSE(Server.Requests().contains(u"/wx.html"_s)) << Server.Requests().join(u' ').toStdString();
    const TToolResult saved = Tool.Run({u"results"_s, line.value(u"rule"_s).toString(), u"--export"_s, Home.File(u"w.csv"_s)});
    const QString rows = QString::fromUtf8(Home.Read(u"w.csv"_s));
    for (const QString &code : {u"W1"_s, u"W3"_s, u"W5"_s})
        EXPECT_TRUE(rows.contains(code)) << rows.toStdString();
    EXPECT_FALSE(rows.contains(u"X1"_s)) << rows.toStdString();
}

TEST_F(HostileRunTest, APageProcessThatDiesIsLoadedAgainOnceAndASecondDeathEndsTheRun)
{
    QList<QStringList> pages;
    for (int p = 1; p <= 4; ++p)
        pages.append({u"G%1a"_s.arg(p), u"G%1b"_s.arg(p)});
    ServeRunSite(Server, pages);
    const QString address = Server.Url(u"/list2.html"_s).toString();
    for (const int deaths : {1, 2}) {
        SCOPED_TRACE(deaths);
        const QString id = Put(ListRule(u"renderer %1"_s.arg(deaths), Server.Url(u"/list1.html"_s).toString(), true, true));
        Home.Write(u"run.log"_s, QByteArray());
        // A waiting time of 2 s (at this pace) keeps page 2 loaded and not yet read for a while.
        Tool.Start({u"run"_s, id, u"--wait"_s, u"10"_s, u"--log"_s, Home.File(u"run.log"_s)});
        for (int death = 1; death <= deaths; ++death) {
            const QString loaded = u"加载完成！{browser: "_s + address;
            ASSERT_TRUE(TToolProcess::WaitUntil([&] { return LogText().count(loaded) >= death; }, 60000)) << LogText().toStdString();
            const QList<qint64> renderers = RendererProcesses(Tool.Pid());
            ASSERT_FALSE(renderers.isEmpty());
            for (const qint64 pid : renderers)
                ::kill(pid_t(pid), SIGKILL);
            ASSERT_TRUE(TToolProcess::WaitUntil([&] { return LogText().count(u"页面进程已退出："_s) >= death; }, 30000))
                << LogText().toStdString();
        }
        const TToolResult result = Tool.Finish(120000);
        const QString log = LogText();
        const QJsonObject line = result.JsonLines().value(0);
        EXPECT_EQ(log.count(u"重新加载页面："_s + address), 1) << log.toStdString();
        EXPECT_FALSE(log.contains(u"页面脚本无响应"_s)) << log.toStdString();
        if (deaths == 1) {
            EXPECT_EQ(result.ExitCode, 0) << log.toStdString();
            EXPECT_EQ(line.value(u"ended"_s).toString(), u"no-next-page"_s);
            EXPECT_EQ(line.value(u"records"_s).toInt(), 8);
        } else {
            EXPECT_EQ(result.ExitCode, 7) << log.toStdString();
            EXPECT_EQ(line.value(u"ended"_s).toString(), u"renderer-gone"_s);
            EXPECT_EQ(line.value(u"records"_s).toInt(), 2);
            EXPECT_TRUE(log.contains(u"页面进程再次退出，采集结束！"_s));
        }
        EXPECT_EQ(line.value(u"saved"_s).toInt(), line.value(u"records"_s).toInt());
    }
}

TEST_F(HostileRunTest, AStoppedPageProcessDoesNotOutliveTheRun)
{
    ServeRunSite(Server, {{u"S1a"_s, u"S1b"_s}, {u"S2a"_s, u"S2b"_s}});
    const QString id = Put(ListRule(u"stopped renderer"_s, Server.Url(u"/list1.html"_s).toString(), true, false));
    Home.Write(u"run.log"_s, QByteArray());
    Tool.Start({u"run"_s, id, u"--timeout"_s, u"30"_s, u"--log"_s, Home.File(u"run.log"_s)});
    ASSERT_TRUE(TToolProcess::WaitUntil([&] { return LogText().contains(u"本次共采集到[2]条记录"_s); }, 60000))
        << LogText().toStdString();
    const QList<qint64> renderers = RendererProcesses(Tool.Pid());
    ASSERT_FALSE(renderers.isEmpty());
    for (const qint64 pid : renderers)
        ::kill(pid_t(pid), SIGSTOP);
    const TToolResult result = Tool.Finish(120000);
    const QJsonObject line = result.JsonLines().value(0);
    EXPECT_NE(result.ExitCode, 0) << LogText().toStdString();
    EXPECT_EQ(line.value(u"saved"_s).toInt(), line.value(u"records"_s).toInt());
    for (const qint64 pid : renderers)
        EXPECT_TRUE(TToolProcess::WaitUntil([pid] { return !ProcessLives(pid); }, 10000))
            << "the stopped renderer " << pid << " outlived the run";
}

TEST_F(HostileRunTest, PageThatCannotBeHadEndsTheRunWithItsReasonAndKeepsTheRecords)
{
    TMuteServer silent(false);
    TMuteServer hangUp(true);
    Server.Handle(u"/e500.html"_s, [](const THttpRequest &) {
        return THttpReply{"500 Internal Server Error", "text/html; charset=utf-8",
                          ListPage({u"ERR"_s}, QString(), QString()), {}};
    });
    Server.Handle(u"/file.bin"_s, [](const THttpRequest &) {
        return THttpReply{"200 OK", "application/octet-stream", QByteArray(2 * 1048576, '\0'), {}};
    });
    const struct
    {
        QString Name;
        QString Next;      // the next link's address; empty: the start address itself fails
        QString Start;
        QString Ended;
        int Exit;
        QString LogLine;
        int Records;
        int Loaded;        // main-frame pages reported loaded
    } cases[] = {
        {u"404"_s, u"/missing.html"_s, {}, u"load-failed"_s, 7, u"页面加载失败：404"_s, 2, 1},
        {u"500"_s, u"/e500.html"_s, {}, u"load-failed"_s, 7, u"页面加载失败：500"_s, 2, 1},
        {u"hang up"_s, hangUp.Url(), {}, u"load-failed"_s, 7, u"页面加载失败：net::ERR_"_s, 2, 1},
        {u"silent"_s, silent.Url(), {}, u"load-timeout"_s, 7, u"页面 30 秒未加载完成"_s, 2, 1},
        {u"fragment"_s, u"#"_s, {}, u"same-page"_s, 7, u"下一页地址与当前页相同"_s, 2, 1},
        {u"download"_s, u"/file.bin"_s, {}, u"load-failed"_s, 7, u"页面加载失败：链接指向下载文件（application/octet-stream"_s, 2, 1},
        // A link to the page itself loads it again: the same records say the list has ended.
        {u"itself"_s, u"/p-itself.html"_s, {}, u"unchanged"_s, 0, u"翻页后内容未变化，搜索结束！"_s, 2, 2},
        {u"refused"_s, {}, RefusingUrl(), u"load-failed"_s, 7, u"页面加载失败：net::ERR_CONNECTION_REFUSED"_s, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        const QString page = u"/p-"_s + QString(c.Name).replace(u' ', u'-') + u".html"_s;
        Server.Serve(page, ListPage({c.Name + u"1"_s, c.Name + u"2"_s}, QString(),
                                    u"<a href=\""_s + (c.Next == u"/p-itself.html"_s ? page : c.Next) + u"\">下一页</a>"_s));
        const TToolResult result = RunFrom(c.Start.isEmpty() ? Server.Url(page).toString() : c.Start, c.Name);
        const QString log = LogText();
        EXPECT_EQ(result.ExitCode, c.Exit) << log.toStdString();
        const QJsonObject line = result.JsonLines().value(0);
        EXPECT_EQ(line.value(u"ended"_s).toString(), c.Ended);
        EXPECT_EQ(line.value(u"records"_s).toInt(), c.Records);
        EXPECT_TRUE(log.contains(c.LogLine)) << log.toStdString();
        // A page that did not load is never reported as loaded, and its body is no record.
        EXPECT_EQ(log.count(u"加载完成！{browser: http"_s), c.Loaded) << log.toStdString();
        const TToolResult saved = Tool.Run({u"results"_s, line.value(u"rule"_s).toString()});
        EXPECT_TRUE(saved.Out.startsWith(u"rows: %1\n"_s.arg(c.Records))) << saved.Out.toStdString();
    }
}

TEST_F(HostileRunTest, PageStuckInItsOwnScriptIsToldAndSigtermStillEndsTheRunAtOnce)
{
    Server.Serve(u"/loop-click.html"_s, ListPage({u"L1"_s, u"L2"_s}, QString(),
                                                 u"<a href=\"/x.html\" onclick=\"for (;;) {}\">下一页</a>"_s));
    Server.Serve(u"/loop-first.html"_s, ListPage({u"L3"_s}, u"<script>for (;;) {}</script>"_s, QString()));
    for (const auto &[page, records] : {std::pair{u"/loop-click.html"_s, 2}, std::pair{u"/loop-first.html"_s, 0}}) {
        SCOPED_TRACE(page.toStdString());
        const TToolResult result = RunFrom(Server.Url(page).toString(), page);
        const QString log = LogText();
        EXPECT_EQ(result.ExitCode, 7) << log.toStdString();
        const QJsonObject line = result.JsonLines().value(0);
        EXPECT_EQ(line.value(u"ended"_s).toString(), u"page-unresponsive"_s);
        EXPECT_EQ(line.value(u"records"_s).toInt(), records);
        EXPECT_TRUE(log.contains(u"页面脚本无响应"_s)) << log.toStdString();
    }

    // At the product's pace the stuck page would hold the run for half a minute; SIGTERM
    // ends it within seconds, with its JSON line.
    Tool.SetEnv(u"GARNER_RUN_INTERVAL_SCALE"_s, u"1"_s);
    const QString id = PutRule(Tool, Category, ListRule(u"stuck"_s, Server.Url(u"/loop-first.html"_s).toString(), true, false));
    Home.Write(u"run.log"_s, QByteArray());
    Tool.Start({u"run"_s, id, u"--log"_s, Home.File(u"run.log"_s)});
    ASSERT_TRUE(TToolProcess::WaitUntil([&] { return LogText().contains(u"开始采集"_s); }, 60000)) << LogText().toStdString();
    QElapsedTimer clock;
    clock.start();
    Tool.Terminate();
    const TToolResult stopped = Tool.Finish();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(stopped.ExitCode, 130) << LogText().toStdString();
    EXPECT_EQ(stopped.JsonLines().value(0).value(u"ended"_s).toString(), u"stopped"_s);
}

TEST_F(HostileRunTest, LoginPasswordMaskedByAnotherInstallationIsNeverTyped)
{
    ServeRunSite(Server, {{u"A1"_s}});
    QJsonObject rule = ListRule(u"members"_s, Server.Url(u"/login.html"_s).toString(), false, false);
    rule.insert(u"KEY"_s, QJsonObject{{u"KEY_LOGIN"_s, u"1"_s}, {u"Key_LoginUserNameBS"_s, u"name=\"user\""_s},
                                      {u"Key_LoginUserName"_s, u"alice"_s}, {u"Key_LoginPwdBS"_s, u"name=\"pass\""_s},
                                      {u"Key_LoginPwd"_s, u"s3cret"_s}, {u"Key_LoginPostBS"_s, u"id=\"go\""_s}});
    TToolProcess otherInstallation(Home.Path());
    otherInstallation.SetEnv(u"GARNER_LOGIN_PWD_KEY"_s, u"Other9"_s);
    const QString id = PutRule(otherInstallation, Category, rule);
    ASSERT_FALSE(id.isEmpty());

    const TToolResult result = Tool.Run({u"run"_s, id});
    EXPECT_EQ(result.ExitCode, 5) << result.Err.toStdString();
    EXPECT_TRUE(result.Err.contains(u"登录密码无法读取，请在规则中重新输入"_s)) << result.Err.toStdString();
    EXPECT_TRUE(Server.Requests().isEmpty()) << Server.Requests().join(u' ').toStdString();
}

} // namespace

#include "AlertProtocol.h"
#include "HttpTestServer.h"
#include "PageScripts.h"
#include "QtPrinters.h"
#include "RecordingFrm.h"
#include "ScriptedMessages.h"
#include "TextCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Pages that try to steer Garner: through the alerts its own scripts use to report, from a
// frame of another site, and through popups.

namespace {

constexpr int ReportTimeoutMs = 8000;

// The call message a page raises under the function name name, asking for a reply.
QString CallAlert(const QString &name)
{
    const QString message = u'{' + name + u"_Call}k{@KEY@}"_s + name + u"{@KEY@}2{@KEY@}k"_s;
    return u"alert("_s + QuoteJs(message) + u");"_s;
}


QString LocalUrl(const QString &path)
{
    return u"local:/"_s + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

} // namespace

TEST(HostilePage, CallRepliesGoOnlyToFunctionNamesThatAreIdentifiers)
{
    THttpTestServer server;
    server.Serve(u"/page.html"_s, "<html><head><title>start</title></head><body>x</body></html>");
    auto form = MakeForm();
    ASSERT_TRUE(form->Visit(server.Url(u"/page.html"_s)));

    // A "name" that is code would have run as the reply "document.title='pwned';x_Result=1".
    // Raised by user code, whose markers count.
    const QString hostile = u"document.title='pwned';x"_s;
    form->crm->RunUserCode(CallAlert(hostile));
    ASSERT_TRUE(form->Settle(u"{test-1}"_s));
    EXPECT_EQ(form->Eval(u"document.title"_s), u"start"_s);
    EXPECT_TRUE(form->Log.contains(u"调用消息的函数名不是合法的标识符，没有回复："_s + hostile)) << form->Log.join(u'\n').toStdString();

    // Garner's own names are answered exactly as before.
    form->Log.clear();
    form->crm->RunUserCode(CallAlert(u"SetOneInputValue_103"_s));
    ASSERT_TRUE(form->Settle(u"{test-2}"_s));
    EXPECT_EQ(form->Log, QStringList{u"SetOneInputValue_103_Result=1"_s});
    EXPECT_EQ(form->Eval(u"String(SetOneInputValue_103_Result)"_s), u"1"_s);
}

TEST(HostilePage, MarkersFromAFrameOfAnotherOriginCountForNothing)
{
    THttpTestServer server;
    THttpTestServer adServer; // another port: another origin
    const QString ad = u"alert('{hadSearch}'); "_s + CallAlert(u"x"_s) + u" alert('{getinfo} from the ad');"_s;
    adServer.Serve(u"/ad.html"_s, (u"<html><body><script>"_s + ad + u"</script></body></html>"_s).toUtf8());
    const QString sandboxed = u"<iframe sandbox='allow-scripts allow-modals' srcdoc=\"<script>alert('{noneSearch}')</script>\"></iframe>"_s;
    server.Serve(u"/page.html"_s, (u"<html><body>page<iframe src='"_s + adServer.Url(u"/ad.html"_s).toString()
                                   + u"'></iframe>"_s + sandboxed + u"</body></html>"_s).toUtf8());
    TScriptedMessages messages;
    QFile::remove(GetInfoFilePath());
    auto form = MakeForm();
    ASSERT_TRUE(form->Visit(server.Url(u"/page.html"_s)));

    // Each is a plain alert: shown (through the seam), never a marker, never the window's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.Texts().size() >= 4; }, ReportTimeoutMs))
        << messages.Texts().join(u'\n').toStdString();
    EXPECT_TRUE(messages.Texts().contains(u"{hadSearch}"_s));
    EXPECT_TRUE(messages.Texts().contains(u"{noneSearch}"_s));
    EXPECT_FALSE(form->FHadSearch);
    EXPECT_EQ(form->FTmp_ClickOneEmementHtml, QString()) << "\"{noneSearch}\" clicked nothing";
    EXPECT_TRUE(form->Alerts.isEmpty()) << form->Alerts.join(u'\n').toStdString();
    EXPECT_EQ(form->Eval(u"typeof x_Result"_s), u"undefined"_s);
    EXPECT_FALSE(QFile::exists(GetInfoFilePath()));

    // Nor does the page's own origin speak for Garner: only its own scripts do.
    messages.Clear();
    form->crm->ExecuteJavaScript(u"alert('{hadSearch}'); var f = document.createElement('iframe');"
                                 u"f.srcdoc = \"<script>alert('{hadSearch}')</script>\"; document.body.appendChild(f);"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.Texts().size() >= 2; }, ReportTimeoutMs));
    EXPECT_FALSE(form->FHadSearch);
    form->crm->RunUserCode(u"alert('{hadSearch}');"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->FHadSearch; }, ReportTimeoutMs));
}

TEST(HostilePage, APageCannotPassItsAlertsOffAsGarnersOwn)
{
    THttpTestServer server;
    // The next link raises the run's words itself when Garner's click sets it off, and the
    // page replaces alert to read what Garner's own scripts report.
    server.Serve(u"/page.html"_s,
                 "<html><body><script>var seen = []; var pageAlert = window.alert;"
                 "window.alert = function (m) { seen.push(String(m)); pageAlert('{hadSearch}' + m); };</script>"
                 "<input name=\"wd\"><a id=\"go\" href=\"#\" onclick=\"alert('{noneSearch}'); return false\">go</a>"
                 "</body></html>");
    TScriptedMessages messages;
    auto form = MakeForm();
    ASSERT_TRUE(form->Visit(server.Url(u"/page.html"_s)));

    form->SearchPost(u"id=\"go\""_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->FHadSearch; }, ReportTimeoutMs));
    EXPECT_TRUE(form->Log.contains(u"成功点击搜索按钮！已为下一步提取数据准备好！"_s));
    EXPECT_FALSE(form->Log.contains(u"尝试再次点击搜索按钮！"_s)) << "the click handler's word is the page's";
    // Garner's own script never went through the page's alert, so the page saw nothing of it.
    EXPECT_EQ(form->Eval(u"seen.join('|')"_s), u"{noneSearch}"_s);
    EXPECT_EQ(messages.Texts(), QStringList{u"{hadSearch}{noneSearch}"_s});

    // A prompt gets the empty answer at once and is logged; no box waits for a person.
    form->crm->ExecuteJavaScript(u"document.title = '[' + prompt('名字？', 'x') + ']';"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Eval(u"document.title"_s) == u"[]"_s; }, ReportTimeoutMs));
    EXPECT_TRUE(form->Log.contains(u"网页的输入框（prompt）已自动以空白回答：名字？"_s));
    EXPECT_EQ(messages.Texts().size(), 1);
}

TEST(HostilePage, GetInfoIsWrittenOnlyForGarnersOwnCodeAndTheEngineBoundsItsSize)
{
    THttpTestServer server;
    server.Serve(u"/page.html"_s, "<html><body>x</body></html>");
    TScriptedMessages messages;
    QFile::remove(GetInfoFilePath());
    auto form = MakeForm();
    ASSERT_TRUE(form->Visit(server.Url(u"/page.html"_s)));

    // The page itself writes no file through the word.
    form->crm->ExecuteJavaScript(u"alert('{getinfo} from the page');"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.Texts().size() == 1; }, ReportTimeoutMs));
    EXPECT_FALSE(QFile::exists(GetInfoFilePath()));
    messages.Clear();

    form->crm->RunUserCode(u"alert('{getinfo} 页面');"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(GetInfoFilePath()); }, ReportTimeoutMs));
    QFile written(GetInfoFilePath());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), ToAnsi(GetInfoPage(u"{getinfo} 页面"_s)));
    written.close();
    EXPECT_TRUE(form->Log.contains(u"getinfo页面已写入："_s + QDir::toNativeSeparators(GetInfoFilePath())))
        << form->Log.join(u'\n').toStdString();

    // The engine cuts a dialog's text at 10,240 characters, so no page can write more.
    QFile::remove(GetInfoFilePath());
    form->crm->RunUserCode(u"alert('{getinfo}' + 'x'.repeat(11 * 1024 * 1024));"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(GetInfoFilePath()); }, ReportTimeoutMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.Texts().size() >= 2; }, ReportTimeoutMs));
    // The cut text began with the token that told it for Garner's own.
    EXPECT_EQ(messages.Texts().at(1).size(), 10240 - form->crm->BrowserPage()->AlertToken().size());
    EXPECT_EQ(QFileInfo(GetInfoFilePath()).size(), ToAnsi(GetInfoPage(messages.Texts().at(1))).size());
}

TEST(HostilePage, PopupsLoadOnlyWebAddresses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"priv"_s));
    QFile secret(dir.filePath(u"priv/secret.html"_s));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("<html><body>secret</body></html>");
    secret.close();
    QFile page(dir.filePath(u"page.html"_s));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body>a saved page</body></html>");
    page.close();
    THttpTestServer server;
    server.Serve(u"/page.html"_s, "<html><body>web page</body></html>");
    server.Serve(u"/target.html"_s, "<html><body>popup target</body></html>");
    auto form = MakeForm();

    struct
    {
        QString From;
        QString Target;
    } const refused[] = {
        {server.Url(u"/page.html"_s).toString(), u"data:text/html,<b>data page</b>"_s},
        {server.Url(u"/page.html"_s).toString(), u"javascript:alert(1)"_s},
        {LocalUrl(dir.filePath(u"page.html"_s)), LocalUrl(dir.filePath(u"priv/secret.html"_s))},
        {LocalUrl(dir.filePath(u"page.html"_s)), u"file://"_s + dir.filePath(u"priv/secret.html"_s)},
    };
    QStringList loaded;
    auto loadedSoFar = [&] {
        for (const TBrowserFrame &frame : form->LoadEnds)
            loaded.append(frame.GetUrl());
        form->LoadEnds.clear();
        return loaded;
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.Target.toStdString());
        loadedSoFar();
        ASSERT_TRUE(form->Visit(QUrl(r.From)));
        form->Log.clear();
        form->crm->ExecuteJavaScript(u"window.open("_s + QuoteJs(r.Target) + u");"_s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->Log.size() == 1; }, ReportTimeoutMs));
        EXPECT_TRUE(form->Log.at(0).startsWith(u"弹出窗口的地址不是http、https或about:blank，没有打开："_s))
            << form->Log.at(0).toStdString();
    }
    // A web address still opens in the same browser, and nothing refused was ever loaded.
    form->crm->ExecuteJavaScript(u"window.open("_s + QuoteJs(server.Url(u"/target.html"_s).toString()) + u");"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->MainLoaded(server.Url(u"/target.html"_s).toString()); },
                                LoadTimeoutMs));
    for (const QString &address : loadedSoFar())
        for (const QString &start : {u"data:"_s, u"file:"_s, u"about:"_s, LocalUrl(dir.filePath(u"priv"_s))})
            EXPECT_FALSE(address.startsWith(start)) << address.toStdString();
}

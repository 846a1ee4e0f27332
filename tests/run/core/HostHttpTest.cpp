/*
 * Checks HostHttp against a local THttpTestServer and bare QTcpServer sockets. PostData sends a
 * form-encoded POST built from lines of name=value text and answers the reply body line by line.
 * GetOneURLSource fetches a page. Both follow redirects, answer bodies whatever the status and
 * send no cookies back. Each returns an empty string on a timeout, a refused connection, a file:
 * address or text that is no address.
 */
#include "HostHttp.h"
#include "HttpTestServer.h"
#include "QtPrinters.h"
#include "TextCodec.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(HostHttp, PostDataSendsAFormAndAnswersTheBodyLineByLine)
{
    THttpTestServer server;
    server.Serve(u"/post"_s, ToAnsi(u"行一\n行二"_s), "text/plain");
    // Lines split at CR LF or LF and blank lines vanish. Each value is percent-encoded as UTF-8,
    // with '&' and '=' inside a value escaped, and a line without '=' such as 'flag' is sent with
    // an empty value.
    const QString answer = HostHttp::PostData(server.Url(u"/post"_s).toString(), u"name=张三\r\nq=a&b=c\n\nflag"_s);
    // The reply, written with ToAnsi, comes back decoded with every line ended by CR LF, the last
    // one included.
    EXPECT_EQ(answer, u"行一\r\n行二\r\n"_s);
    ASSERT_EQ(server.FullRequests().size(), 1);
    const THttpRequest &request = server.FullRequests()[0];
    EXPECT_EQ(request.Method, "POST");
    EXPECT_EQ(request.Body, "name=%E5%BC%A0%E4%B8%89&q=a%26b%3Dc&flag=");
    EXPECT_EQ(request.Headers.value("content-type"), "application/x-www-form-urlencoded");
}

TEST(HostHttp, AnswersWhateverTheStatusFollowsRedirectsAndKeepsNoCookies)
{
    THttpTestServer server;
    server.Handle(u"/old"_s, [&server](const THttpRequest &) {
        THttpReply reply;
        reply.Status = "302 Found";
        reply.Headers.append(qMakePair(QByteArray("Location"), server.Url(u"/new"_s).toEncoded()));
        return reply;
    });
    server.Handle(u"/new"_s, [](const THttpRequest &) {
        THttpReply reply;
        reply.ContentType = "text/plain";
        reply.Body = "\xef\xbb\xbf  moved \xe4\xbd\xa0\xe5\xa5\xbd \r\n";
        reply.Headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=1; Path=/")));
        return reply;
    });
    // The 302 is followed to /new, and the answer is that body trimmed at both ends.
    EXPECT_EQ(HostHttp::GetOneURLSource(server.Url(u"/old"_s).toString()), u"moved 你好"_s);
    EXPECT_EQ(HostHttp::GetOneURLSource(server.Url(u"/new"_s).toString()), u"moved 你好"_s);
    EXPECT_EQ(HostHttp::PostData(server.Url(u"/missing"_s).toString(), u"a=1"_s), u"not found\r\n"_s);
    // /new sets a cookie on its first fetch, yet no later request carries it back, including the
    // second fetch of /new.
    for (const THttpRequest &request : server.FullRequests())
        EXPECT_FALSE(request.Headers.contains("cookie")) << request.Target.toStdString();
    EXPECT_EQ(server.Requests(), (QStringList{u"/old"_s, u"/new"_s, u"/new"_s, u"/missing"_s}));
}

TEST(HostHttp, FailuresAnswerEmpty)
{
    QTcpServer silent;   // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QString silentUrl = u"http://127.0.0.1:%1/"_s.arg(silent.serverPort());
    QElapsedTimer clock;
    clock.start();
    // The third argument bounds the wait: against a server that never answers, the call must still
    // return empty well within five seconds.
    EXPECT_EQ(HostHttp::PostData(silentUrl, u"a=1"_s, 300), QString());
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(HostHttp::GetOneURLSource(silentUrl, 300), QString());

    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    // Closing right after listen leaves a port known to have nothing listening, so the connection
    // is refused.
    closed.close();
    EXPECT_EQ(HostHttp::GetOneURLSource(u"http://127.0.0.1:%1/x"_s.arg(port)), QString());
    EXPECT_EQ(HostHttp::GetOneURLSource(u"file:///etc/hostname"_s), QString());
    EXPECT_EQ(HostHttp::PostData(u"not an address"_s, u"a=1"_s), QString());
}

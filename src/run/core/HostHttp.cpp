/*
 * Sends one GET or POST to an http or https address and waits for it in place, returning the
 * decoded body text. Send does the shared work: it builds the request, lets the caller's function
 * start it, and runs a local event loop until the reply finishes or a timer aborts it. PostData
 * first turns its lines into a form body, and GetOneURLSource trims what comes back.
 */
#include "HostHttp.h"

#include "CommaList.h"
#include "PubStringUnit.h"
#include "TextCodec.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

QNetworkRequest Request(const QUrl &url)
{
    QNetworkRequest request(url);
    // Redirects are followed except from https to http; cookies are neither attached nor stored.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

// The body of an answer that came back from the server, whatever its status; nothing when
// the request failed (no connection, refused address, time limit).
std::optional<QByteArray> Send(const QString &address, int timeLimitMs,
                               const std::function<QNetworkReply *(QNetworkAccessManager &, const QNetworkRequest &)> &send)
{
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s))
        return std::nullopt;
    QNetworkAccessManager manager;
    QNetworkReply *reply = send(manager, Request(url));
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    // Aborting emits finished, which also ends the loop, and leaves OperationCanceledError, which
    // is counted as no answer below.
    QObject::connect(&limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    limit.start(timeLimitMs);
    // A reply that finished before the connection was made would never signal the loop, so it is
    // not waited on.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A status code shows that a server answered, even with an error status such as 404.
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
                          && reply->error() != QNetworkReply::OperationCanceledError;
    const QByteArray body = reply->readAll();
    delete reply;
    if (!answered)
        return std::nullopt;
    return body;
}

QByteArray FormBody(const QString &params)
{
    QByteArray body;
    for (const QString &line : SplitLines(params)) {
        if (line.isEmpty())
            continue;
        if (!body.isEmpty())
            body += '&';
        // The first "=" splits the line: "a=b=c" gives "a=b%3Dc", and "flag" with no "=" gives
        // "flag=". Empty lines are skipped.
        const qsizetype at = line.indexOf(u'=');
        body += QUrl::toPercentEncoding(at < 0 ? line : line.left(at));
        body += '=';
        if (at >= 0)
            body += QUrl::toPercentEncoding(line.mid(at + 1));
    }
    return body;
}

} // namespace

QString HostHttp::PostData(const QString &url, const QString &params, int timeLimitMs)
{
    const QByteArray form = FormBody(params);
    const std::optional<QByteArray> body =
        Send(url, timeLimitMs, [&form](QNetworkAccessManager &manager, QNetworkRequest request) {
            request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
            return manager.post(request, form);
        });
    if (!body)
        return QString();
    QString text;
    // Every line gets CR LF, the last one too, so a one-line body "ok" comes back as "ok\r\n".
    for (const QString &line : SplitLines(DecodeText(*body).Text))
        text += line + u"\r\n"_s;
    return text;
}

QString HostHttp::GetOneURLSource(const QString &url, int timeLimitMs)
{
    const std::optional<QByteArray> body = Send(
        url, timeLimitMs, [](QNetworkAccessManager &manager, const QNetworkRequest &request) { return manager.get(request); });
    return body ? DelphiTrim(DecodeText(*body).Text) : QString();
}

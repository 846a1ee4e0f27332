#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>
#include <functional>

// A small HTTP/1.1 server on 127.0.0.1 with a free port, for tests that load real pages in
// the real browser engine. It serves the pages it is given by path; anything else is 404.
// Every request is answered with "Connection: close".
class THttpTestServer : public QObject
{
    Q_OBJECT
public:
    explicit THttpTestServer(QObject *parent = nullptr);

    // Serves body at path ("/index.html"); the content type defaults to HTML in UTF-8.
    // extraHeaders are sent as they are ("Set-Cookie: a=1\r\n").
    void Serve(const QString &path, const QByteArray &body,
               const QByteArray &contentType = "text/html; charset=utf-8", const QByteArray &extraHeaders = {});
    // Answers path with "302 Found" to location.
    void Redirect(const QString &path, const QString &location);
    QUrl Url(const QString &path) const;
    // The paths requested so far, in order (query included).
    const QStringList &Requests() const { return FRequests; }

    // Every request as it arrived.
    struct TRequest
    {
        QByteArray Method;
        QString Target;
        QByteArray Headers;   // the header lines, lower-cased names and values as sent
        QByteArray Body;
    };
    const QList<TRequest> &Received() const { return FReceived; }

    // What a handler answers for one request.
    struct TReply
    {
        QByteArray Body;
        QByteArray ContentType = "text/html; charset=utf-8";
        QByteArray Status = "200 OK";
        QByteArray ExtraHeaders;   // as they are sent ("Set-Cookie: a=1\r\n")
    };
    // Answers every request for path through handler: pages that look at cookies or at the
    // form posted, or that change while a test runs.
    void Handle(const QString &path, std::function<TReply(const TRequest &)> handler);

private:
    void OnNewConnection();

    struct TPage
    {
        QByteArray Body;
        QByteArray ContentType;
        QByteArray Status = "200 OK";
        QByteArray ExtraHeaders;
    };
    QTcpServer FServer;
    QHash<QString, TPage> FPages;
    QHash<QString, std::function<TReply(const TRequest &)>> FHandlers;
    QStringList FRequests;
    QList<TRequest> FReceived;
};

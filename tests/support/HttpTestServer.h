#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>
#include <functional>

// One request as the server read it: header names in lower case.
struct THttpRequest
{
    QByteArray Method;
    QString Target;   // path and query
    QString Path;
    QHash<QByteArray, QByteArray> Headers;
    QByteArray Body;
};

// What a handler answers; extra headers (Set-Cookie, Location) go out as given.
struct THttpReply
{
    QByteArray Status = "200 OK";
    QByteArray ContentType = "text/html; charset=utf-8";
    QByteArray Body;
    QList<QPair<QByteArray, QByteArray>> Headers;
};

// A small HTTP/1.1 server on 127.0.0.1 with a free port, for tests that load real pages in
// the real browser engine. It serves the pages it is given by path; anything else is 404.
// Every request is answered with "Connection: close".
class THttpTestServer : public QObject
{
    Q_OBJECT
public:
    explicit THttpTestServer(QObject *parent = nullptr);

    // Serves body at path ("/index.html"); the content type defaults to HTML in UTF-8.
    void Serve(const QString &path, const QByteArray &body,
               const QByteArray &contentType = "text/html; charset=utf-8");
    // Answers every request for path through handler (pages that look at cookies, forms, posts).
    void Handle(const QString &path, std::function<THttpReply(const THttpRequest &)> handler);
    QUrl Url(const QString &path) const;
    // The paths requested so far, in order (query included).
    const QStringList &Requests() const { return FRequests; }
    // Every request in full, in order.
    const QList<THttpRequest> &FullRequests() const { return FFullRequests; }

private:
    void OnNewConnection();
    THttpReply Answer(const THttpRequest &request) const;

    struct TPage
    {
        QByteArray Body;
        QByteArray ContentType;
    };
    QTcpServer FServer;
    QHash<QString, TPage> FPages;
    QHash<QString, std::function<THttpReply(const THttpRequest &)>> FHandlers;
    QStringList FRequests;
    QList<THttpRequest> FFullRequests;
};

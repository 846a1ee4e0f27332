#include "HttpTestServer.h"

#include <QTcpSocket>
#include <stdexcept>

THttpTestServer::THttpTestServer(QObject *parent)
    : QObject(parent)
{
    if (!FServer.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("test HTTP server cannot listen on 127.0.0.1");
    connect(&FServer, &QTcpServer::newConnection, this, &THttpTestServer::OnNewConnection);
}

void THttpTestServer::Serve(const QString &path, const QByteArray &body, const QByteArray &contentType,
                            const QByteArray &extraHeaders)
{
    FPages.insert(path, {body, contentType, "200 OK", extraHeaders});
}

void THttpTestServer::Redirect(const QString &path, const QString &location)
{
    FPages.insert(path, {QByteArray(), "text/plain", "302 Found", "Location: " + location.toUtf8() + "\r\n"});
}

void THttpTestServer::Handle(const QString &path, std::function<TReply(const TRequest &)> handler)
{
    FHandlers.insert(path, std::move(handler));
}

QUrl THttpTestServer::Url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(path));
}

void THttpTestServer::OnNewConnection()
{
    while (QTcpSocket *socket = FServer.nextPendingConnection()) {
        auto *buffer = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            const qsizetype lineEnd = buffer->indexOf("\r\n");
            const QByteArray headers = buffer->mid(lineEnd + 2, headerEnd - lineEnd - 2).toLower();
            qsizetype bodyLength = 0;
            for (const QByteArray &header : headers.split('\n'))
                if (header.startsWith("content-length:"))
                    bodyLength = header.mid(15).trimmed().toLongLong();
            if (buffer->size() < headerEnd + 4 + bodyLength)
                return;
            const QList<QByteArray> requestLine = buffer->left(lineEnd).split(' ');
            const QString target = requestLine.size() > 1 ? QString::fromUtf8(requestLine[1]) : QString();
            FRequests.append(target);
            FReceived.append({requestLine.value(0), target, headers, buffer->mid(headerEnd + 4, bodyLength)});
            const QString path = target.section(QLatin1Char('?'), 0, 0);
            TPage page = FPages.value(path);
            if (const auto handler = FHandlers.constFind(path); handler != FHandlers.cend()) {
                const TReply reply = (*handler)(FReceived.last());
                page = {reply.Body, reply.ContentType, reply.Status, reply.ExtraHeaders};
            } else if (!FPages.contains(path)) {
                page = {"not found", "text/plain", "404 Not Found", QByteArray()};
            }
            QByteArray response = "HTTP/1.1 " + page.Status + "\r\nContent-Type: " + page.ContentType
                + "\r\nContent-Length: " + QByteArray::number(page.Body.size()) + "\r\n" + page.ExtraHeaders
                + "Cache-Control: no-store\r\nConnection: close\r\n\r\n" + page.Body;
            buffer->clear();
            socket->write(response);
            socket->disconnectFromHost();
        });
    }
}

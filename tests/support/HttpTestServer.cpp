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

void THttpTestServer::Serve(const QString &path, const QByteArray &body, const QByteArray &contentType)
{
    FPages.insert(path, {body, contentType});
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
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QString target = requestLine.size() > 1 ? QString::fromUtf8(requestLine[1]) : QString();
            FRequests.append(target);
            const QString path = target.section(QLatin1Char('?'), 0, 0);
            QByteArray status = "200 OK";
            TPage page = FPages.value(path);
            if (!FPages.contains(path)) {
                status = "404 Not Found";
                page = {"not found", "text/plain"};
            }
            QByteArray response = "HTTP/1.1 " + status + "\r\nContent-Type: " + page.ContentType
                + "\r\nContent-Length: " + QByteArray::number(page.Body.size())
                + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + page.Body;
            buffer->clear();
            socket->write(response);
            socket->disconnectFromHost();
        });
    }
}

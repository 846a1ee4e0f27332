#include "HttpTestServer.h"

#include <QTcpSocket>
#include <stdexcept>

namespace {

// The request in buffer once its headers and its body (by Content-Length) are in.
bool ReadRequest(const QByteArray &buffer, THttpRequest &request)
{
    // Returns false until the blank line ending the headers and as many body bytes as
    // Content-Length says have arrived. It is called again with the grown buffer on every chunk.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    // Splitting at '\n' leaves a '\r' at the end of each line; trimming removes it.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.Method = requestLine.value(0);
    request.Target = QString::fromUtf8(requestLine.value(1));
    // Path drops the query, so pages and handlers match on the path alone.
    request.Path = request.Target.section(QLatin1Char('?'), 0, 0);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.Headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing Content-Length counts as 0, so a request without a body completes at the headers'
    // end.
    const qsizetype length = request.Headers.value("content-length", "0").toLongLong();
    if (buffer.size() - (headerEnd + 4) < length)
        return false;
    request.Body = buffer.mid(headerEnd + 4, length);
    return true;
}

} // namespace

THttpTestServer::THttpTestServer(QObject *parent)
    : QObject(parent)
{
    // Port 0 lets the system choose a free port, which Url reports.
    if (!FServer.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("test HTTP server cannot listen on 127.0.0.1");
    connect(&FServer, &QTcpServer::newConnection, this, &THttpTestServer::OnNewConnection);
}

void THttpTestServer::Serve(const QString &path, const QByteArray &body, const QByteArray &contentType)
{
    FPages.insert(path, {body, contentType});
}

void THttpTestServer::Handle(const QString &path, std::function<THttpReply(const THttpRequest &)> handler)
{
    FHandlers.insert(path, std::move(handler));
}

QUrl THttpTestServer::Url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(path));
}

THttpReply THttpTestServer::Answer(const THttpRequest &request) const
{
    // A handler wins over a page registered for the same path.
    if (const auto handler = FHandlers.find(request.Path); handler != FHandlers.end())
        return (*handler)(request);
    THttpReply reply;
    if (const auto page = FPages.find(request.Path); page != FPages.end()) {
        reply.Body = page->Body;
        reply.ContentType = page->ContentType;
    } else {
        // Any path with neither a handler nor a page gets 404.
        reply.Status = "404 Not Found";
        reply.ContentType = "text/plain";
        reply.Body = "not found";
    }
    return reply;
}

void THttpTestServer::OnNewConnection()
{
    while (QTcpSocket *socket = FServer.nextPendingConnection()) {
        // Owned by the connection and deleted when the socket disconnects.
        auto *buffer = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            THttpRequest request;
            if (!ReadRequest(*buffer, request))
                return;
            // The request is recorded before it is answered, so tests can see it even if its
            // handler throws.
            FRequests.append(request.Target);
            FFullRequests.append(request);
            const THttpReply reply = Answer(request);
            QByteArray response = "HTTP/1.1 " + reply.Status + "\r\nContent-Type: " + reply.ContentType
                + "\r\nContent-Length: " + QByteArray::number(reply.Body.size());
            for (const auto &[name, value] : reply.Headers)
                response += "\r\n" + name + ": " + value;
            // Connection: close matches the disconnect below. The buffer is cleared so nothing
            // left over is parsed again.
            response += "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + reply.Body;
            buffer->clear();
            socket->write(response);
            socket->disconnectFromHost();
        });
    }
}

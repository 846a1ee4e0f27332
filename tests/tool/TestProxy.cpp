/*
 * Runs an HTTP forward proxy on a loopback port the system picks. For each client connection it
 * reads until the end of the headers and records the User-Agent. When RequireLogin has set
 * credentials, it checks the Proxy-Authorization header. It then sends the path and query of the
 * absolute address in the request line as a new GET to the local site port. The site's bytes are
 * copied back to the client as they arrive, and the client is closed once the site closes.
 * RefusingPort gives a loopback port where nothing listens.
 */
#include "TestProxy.h"

#include <QTcpSocket>
#include <QUrl>

using namespace Qt::StringLiterals;

TTestProxy::TTestProxy(quint16 sitePort, QObject *parent) : QObject(parent), FSitePort(sitePort)
{
    // Port 0 lets the system choose a free port; Port() and Address() read back the one chosen.
    FServer.listen(QHostAddress::LocalHost, 0);
    connect(&FServer, &QTcpServer::newConnection, this, &TTestProxy::OnConnection);
}

void TTestProxy::RequireLogin(const QByteArray &user, const QByteArray &password)
{
    FCredentials = QByteArray(user + ':' + password).toBase64();
}

QString TTestProxy::Address() const
{
    return u"http://127.0.0.1:%1"_s.arg(Port());
}

void TTestProxy::OnConnection()
{
    // Drains every pending connection at once; each client socket deletes itself after it
    // disconnects.
    while (QTcpSocket *client = FServer.nextPendingConnection()) {
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        // Headers can arrive over several reads, so the bytes gather in a buffer shared with the
        // lambda, which keeps it alive as long as the connection.
        auto request = std::make_shared<QByteArray>();
        connect(client, &QTcpSocket::readyRead, this, [this, client, request] {
            request->append(client->readAll());
            // Nothing is parsed until the blank line ending the headers has arrived.
            const qsizetype end = request->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = request->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            QByteArray agent, authorization;
            for (const QByteArray &line : lines) {
                // A line without a colon gives -1, and left(-1) is the whole line, which matches
                // neither header name; the request line's own colon (as in "http:") yields a name
                // that matches neither.
                const qsizetype colon = line.indexOf(':');
                const QByteArray name = line.left(colon).trimmed().toLower();
                if (name == "user-agent")
                    agent = line.mid(colon + 1).trimmed();
                else if (name == "proxy-authorization")
                    authorization = line.mid(colon + 1).trimmed();
            }
            // Cleared so that bytes read later on the same connection start a fresh request.
            request->clear();
            FUserAgents.append(QString::fromUtf8(agent));
            // The User-Agent is already recorded, so refused requests also appear in UserAgents();
            // each refusal is counted and the connection closed.
            if (!FCredentials.isEmpty() && authorization != "Basic " + FCredentials) {
                ++FRefused;
                client->write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"garner\"\r\n"
                              "Content-Length: 0\r\nConnection: close\r\nProxy-Connection: close\r\n\r\n");
                client->disconnectFromHost();
                return;
            }
            const QUrl target(QString::fromUtf8(first.value(1)));
            const QString path = target.path(QUrl::FullyEncoded) + (target.hasQuery() ? u'?' + target.query() : QString());
            FForwarded.append(path);
            // Forwarded as a plain request of its own, answered with "Connection: close".
            auto *site = new QTcpSocket(client);
            connect(site, &QTcpSocket::connected, site, [site, path] {
                site->write("GET " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
            });
            connect(site, &QTcpSocket::readyRead, client, [site, client] { client->write(site->readAll()); });
            // Bytes still unread when the site closes are flushed before the client is closed, so
            // the reply reaches the client whole.
            connect(site, &QTcpSocket::disconnected, client, [site, client] {
                client->write(site->readAll());
                client->disconnectFromHost();
            });
            site->connectToHost(QHostAddress::LocalHost, FSitePort);
        });
    }
}

quint16 RefusingPort()
{
    // A port just given back by a server that listened there: nobody listens any more.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

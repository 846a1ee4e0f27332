#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTcpServer>

// A small HTTP proxy on 127.0.0.1 for the run tests: it takes requests for any host, as a
// browser sends them to a proxy (the absolute address in the request line), and forwards each
// to one local site, keeping the path. It counts what it forwards and keeps every request's
// User-Agent header. Given a user and password it answers 407 until the request carries them.
class TTestProxy : public QObject
{
    Q_OBJECT
public:
    explicit TTestProxy(quint16 sitePort, QObject *parent = nullptr);

    void RequireLogin(const QByteArray &user, const QByteArray &password);
    quint16 Port() const { return FServer.serverPort(); }
    QString Address() const;
    // Paths forwarded, in order; User-Agent of every request that reached the proxy.
    const QStringList &Forwarded() const { return FForwarded; }
    const QStringList &UserAgents() const { return FUserAgents; }
    int Refused407() const { return FRefused; }

private:
    void OnConnection();

    QTcpServer FServer;
    quint16 FSitePort;
    QByteArray FCredentials; // "user:password" in base64, empty when no login is asked
    QStringList FForwarded;
    QStringList FUserAgents;
    int FRefused = 0;
};

// A port on 127.0.0.1 where nothing listens: a proxy that refuses every connection.
quint16 RefusingPort();

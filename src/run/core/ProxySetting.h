#pragma once

#include <QNetworkProxy>
#include <QString>
#include <optional>

// A rule's or a run's proxy: "http://host:port" or "socks5://host:port", with an optional
// user name and password (which the browser gives when the proxy asks for them).
struct TProxySetting
{
    QNetworkProxy::ProxyType Type = QNetworkProxy::NoProxy;
    QString Host;
    quint16 Port = 0;
    QString User;
    QString Password;

    bool IsSet() const { return Type != QNetworkProxy::NoProxy; }
    // The proxy as Qt Network takes it (no user name or password: the engine uses neither,
    // it asks the page instead).
    QNetworkProxy ToNetworkProxy() const;
    // The address as written, without user name or password: safe for a log line.
    QString Address() const;
    friend bool operator==(const TProxySetting &, const TProxySetting &) = default;
};

// Reads a proxy address; an empty text is no proxy. The error names what is wrong
// (unknown scheme, missing host or port, a port out of range, anything after the port).
std::optional<TProxySetting> ParseProxyAddress(const QString &text, QString &error);

// A user agent goes into an HTTP header as it is, so it may hold no line break or other
// control character. Empty when the text is fine, else the reason.
QString UserAgentProblem(const QString &text);

#include "ProxySetting.h"

#include <QRegularExpression>
#include <algorithm>

using namespace Qt::StringLiterals;

QNetworkProxy TProxySetting::ToNetworkProxy() const
{
    return IsSet() ? QNetworkProxy(Type, Host, Port) : QNetworkProxy(QNetworkProxy::NoProxy);
}

QString TProxySetting::Address() const
{
    if (!IsSet())
        return QString();
    const QString host = Host.contains(u':') ? u'[' + Host + u']' : Host;
    return (Type == QNetworkProxy::Socks5Proxy ? u"socks5://"_s : u"http://"_s) + host + u':' + QString::number(Port);
}

std::optional<TProxySetting> ParseProxyAddress(const QString &text, QString &error)
{
    const QString address = text.trimmed();
    // Blank or all-whitespace text is not an error: the default setting has Type NoProxy, so IsSet
    // is false.
    if (address.isEmpty())
        return TProxySetting();
    // scheme://host:port, the host a name, an IPv4 address or an IPv6 address in brackets,
    // and nothing after the port but an optional "/".
    static const QRegularExpression form(
        u"^([A-Za-z][A-Za-z0-9+.-]*)://(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9._-]+)(?::(\\d{1,5}))?/?$"_s);
    const QRegularExpressionMatch match = form.match(address);
    if (!match.hasMatch()) {
        error = u"the proxy address '%1' is not of the form http://host:port or socks5://host:port"_s.arg(address);
        return std::nullopt;
    }
    TProxySetting proxy;
    const QString scheme = match.captured(1).toLower();
    if (scheme == u"http"_s) {
        proxy.Type = QNetworkProxy::HttpProxy;
    } else if (scheme == u"socks5"_s) {
        proxy.Type = QNetworkProxy::Socks5Proxy;
    } else {
        error = u"the proxy address '%1' must start with http:// or socks5://"_s.arg(address);
        return std::nullopt;
    }
    // The pattern makes the port optional so that a missing port gets its own message instead of
    // the general form error.
    if (match.captured(3).isEmpty()) {
        error = u"the proxy address '%1' has no port"_s.arg(address);
        return std::nullopt;
    }
    // The pattern allows at most five digits, so toInt cannot overflow; 0 and 99999 both pass the
    // pattern and are stopped by the range check.
    const int port = match.captured(3).toInt();
    if (port < 1 || port > 65535) {
        error = u"the proxy address '%1' has a port outside 1 to 65535"_s.arg(address);
        return std::nullopt;
    }
    proxy.Port = quint16(port);
    proxy.Host = match.captured(2);
    // "[::1]" becomes "::1"; the pattern guarantees the closing bracket.
    if (proxy.Host.startsWith(u'['))
        proxy.Host = proxy.Host.mid(1, proxy.Host.size() - 2);
    return proxy;
}

QString UserAgentProblem(const QString &text)
{
    // Covers every code point below 0x20 (line feed, carriage return and tab among them) and DEL.
    const bool control = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    return control ? u"the user agent holds a line break or another control character"_s : QString();
}

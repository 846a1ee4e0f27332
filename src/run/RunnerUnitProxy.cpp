// Proxy and user agent. The engine takes its proxy from Qt Network's application proxy, one
// for the whole process; the user agent belongs to the browser profile. A run window applies
// its rule's settings when it loads the rule, before its first page; garner-tool applies the
// run's before any window exists. The proxy password is given only to the proxy, when the
// page asks for it, and never reaches the log.
#include "RunnerUnit.h"

#include "BrowserControl.h"

#include <QAuthenticator>
#include <QNetworkProxy>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <algorithm>
#include <iterator>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Chromium's network errors that mean the proxy, not the site, failed: tunnel, SOCKS and
// proxy connection failures, and a proxy login refused.
bool IsProxyError(int code)
{
    static const int ProxyErrors[] = {111, 115, 120, 121, 127, 130, 131, 136, 175};
    const int net = code < 0 ? -code : code;
    return std::find(std::begin(ProxyErrors), std::end(ProxyErrors), net) != std::end(ProxyErrors);
}

// What the process had before a rule's proxy replaced it, so that a rule without one runs
// as before.
std::optional<QNetworkProxy> &ProxyBeforeRules()
{
    static std::optional<QNetworkProxy> before;
    return before;
}

} // namespace

void ApplyProcessProxy(const TProxySetting &proxy)
{
    std::optional<QNetworkProxy> &before = ProxyBeforeRules();
    if (proxy.IsSet()) {
        if (!before)
            before = QNetworkProxy::applicationProxy();
        QNetworkProxy::setApplicationProxy(proxy.ToNetworkProxy());
    } else if (before) {
        QNetworkProxy::setApplicationProxy(*before);
        before.reset();
    }
}

void TRunnerFrm::ApplyUserAgent()
{
    if (!FIsMainForm || !crm)
        return;
    QWebEngineProfile *profile = crm->page()->profile();
    // The engine's own user agent, as it was before any rule set one.
    static const QString engineAgent = profile->httpUserAgent();
    profile->setHttpUserAgent(FUserAgent.isEmpty() ? engineAgent : FUserAgent);
}

void TRunnerFrm::ConnectProxyEvents()
{
    if (!crm)
        return;
    connect(crm->page(), &QWebEnginePage::proxyAuthenticationRequired, this, &TRunnerFrm::ProxyAuthenticationRequired,
            Qt::UniqueConnection);
}

void TRunnerFrm::ProxyAuthenticationRequired(const QUrl &, QAuthenticator *authenticator, const QString &proxyHost)
{
    RunGuarded([&] {
        // The same user name and password a second time for one page would only be refused
        // again: the load is left to fail.
        if (FProxy.User.isEmpty() || FProxyAuthAnswered) {
            WriteLog(FProxy.User.isEmpty() ? u"代理服务器[%1]要求登录，但没有设置代理用户名！"_s.arg(proxyHost)
                                           : u"代理服务器[%1]拒绝了代理用户名或密码！"_s.arg(proxyHost));
            *authenticator = QAuthenticator();
            return;
        }
        FProxyAuthAnswered = true;
        authenticator->setUser(FProxy.User);
        authenticator->setPassword(FProxy.Password);
    });
}

bool TRunnerFrm::EndRunOnProxyFailure(TBrowserControl *browser)
{
    const std::optional<TLoadFailure> &failure = browser->MainFrameLoadFailure();
    if (!failure || !FProxy.IsSet() || !IsProxyError(failure->NetError))
        return false;
    // Told before the page failure it also is: retrying the page cannot help.
    WriteLog(u"无法通过代理服务器[%1]打开网页：%2（%3）"_s.arg(FProxy.Address(), browser->MainFrame().GetUrl(),
                                                             failure->Reason));
    WriteLog(u"代理服务器无法连接，采集结束！Proxy!"_s);
    btnStopClick();
    return true;
}

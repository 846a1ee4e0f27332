#include "BrowserEnvironment.h"

#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <unistd.h>

namespace {

TLocalSchemeHandlerFactory &HandlerFactory()
{
    static TLocalSchemeHandlerFactory factory;
    return factory;
}

QPointer<QWebEngineProfile> &ProfileSlot()
{
    static QPointer<QWebEngineProfile> profile;
    return profile;
}

void InstallLocalHandler(QWebEngineProfile *profile)
{
    const TLocalSchemeHandlerFactory &factory = HandlerFactory();
    if (!factory)
        return;
    QWebEngineUrlSchemeHandler *handler = factory(profile);
    if (!handler)
        return;
    const QByteArray scheme(LocalSchemeName);
    if (profile->urlSchemeHandler(scheme))
        profile->removeUrlScheme(scheme);
    profile->installUrlSchemeHandler(scheme, handler);
}

} // namespace

void RegisterLocalScheme()
{
    const QByteArray name(LocalSchemeName);
    if (QWebEngineUrlScheme::schemeByName(name).name() == name)
        return;
    QWebEngineUrlScheme scheme(name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void PrepareChromiumFlags()
{
    if (geteuid() != 0)
        return;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.split(' ').contains(QByteArrayLiteral("--no-sandbox")))
        return;
    if (!flags.isEmpty())
        flags.append(' ');
    flags.append("--no-sandbox");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

void SetLocalSchemeHandlerFactory(TLocalSchemeHandlerFactory factory)
{
    HandlerFactory() = std::move(factory);
    if (QWebEngineProfile *profile = ProfileSlot().data())
        InstallLocalHandler(profile);
}

QString BrowserCacheFolder()
{
    return ProgramFile(QStringLiteral("cache"));
}

QWebEngineProfile *BrowserProfile()
{
    QPointer<QWebEngineProfile> &slot = ProfileSlot();
    if (slot)
        return slot.data();
    // A named profile is a disk-based one; its paths are set before any page uses it.
    auto *profile = new QWebEngineProfile(QStringLiteral("Garner"), QCoreApplication::instance());
    const QString folder = BrowserCacheFolder();
    profile->setCachePath(folder);
    profile->setPersistentStoragePath(folder);
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    // Without it a "local:" page cannot load anything local, not even a folder listing's
    // links; what a page may load is decided per request by every page's local guard.
    profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    slot = profile;
    InstallLocalHandler(profile);
    return profile;
}

#include "BrowserEnvironment.h"

#include "MainThread.h"
#include "ProgramFolder.h"

#include <QApplication>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <algorithm>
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

// A page of the profile lives inside a view: the browser's own page, the developer tools'.
bool ProfileInUse(const QWebEngineProfile *profile)
{
    const QList<QWidget *> widgets = QApplication::allWidgets();
    for (const QWidget *widget : widgets)
        for (const QWebEnginePage *page : widget->findChildren<QWebEnginePage *>(Qt::FindDirectChildrenOnly))
            if (page->profile() == profile)
                return true;
    return false;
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
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const QList<QByteArray> given = flags.split(' ');
    auto add = [&flags](const char *flag) {
        if (!flags.isEmpty())
            flags.append(' ');
        flags.append(flag);
    };
    if (geteuid() == 0 && !given.contains(QByteArrayLiteral("--no-sandbox")))
        add("--no-sandbox");
    // The engine's own pages (a page that cannot be loaded, say) speak the program's language,
    // unless a language was asked for.
    const bool languageGiven = std::any_of(given.begin(), given.end(),
                                           [](const QByteArray &flag) { return flag.startsWith("--lang="); });
    if (!languageGiven)
        add("--lang=zh-CN");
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
    RequireMainThread("BrowserProfile");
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
    AddProgramFolderRelease(CloseBrowserProfile);
    return profile;
}

void CloseBrowserProfile()
{
    QPointer<QWebEngineProfile> &slot = ProfileSlot();
    if (!slot)
        return;
    // A browser that a window replaced waits for the event loop to delete it, page and all.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (ProfileInUse(slot.data())) {
        qWarning("The browser profile stays open: a page still uses it");
        AddProgramFolderRelease(CloseBrowserProfile);
        return;
    }
    delete slot.data();
}

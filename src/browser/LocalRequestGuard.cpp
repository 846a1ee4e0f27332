/*
 * Decides, for each web request, whether local content may load, and installs that rule as a
 * request interceptor. interceptRequest classifies the request as user-driven or not and
 * main-frame or not, then passes the target and first-party addresses to IsLocalRequestAllowed.
 * That function turns both addresses into file paths and compares folders after resolving links
 * and dot segments.
 */
#include "LocalRequestGuard.h"

#include "BrowserEnvironment.h"
#include "ceffilescheme.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

constexpr Qt::CaseSensitivity PathCase =
#ifdef Q_OS_WIN
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

// The path with links and "." / ".." resolved where it exists, so that neither a link nor
// an escaped "/" in a name leads out of a folder unseen.
QString ResolvedPath(const QString &path)
{
    // canonicalFilePath is empty for a path that does not exist, so such a path is only cleaned:
    // "/a/b/../c" still compares as "/a/c".
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir::fromNativeSeparators(path)) : canonical;
}

// Equal paths count as inside. Otherwise a "/" is ensured on the folder before the prefix test, so
// "/home/ab" is not taken as inside "/home/a" while "/home/a/x" is.
bool IsInside(const QString &folder, const QString &path)
{
    if (path.compare(folder, PathCase) == 0)
        return true;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(prefix, PathCase);
}

QString LocalPathOf(const QUrl &url)
{
    return LocalUrlToPath(url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString(QUrl::FullyEncoded));
}

} // namespace

bool IsLocalRequestAllowed(const QUrl &target, const QUrl &firstParty, bool usersOwnNavigation,
                           bool mainFrameNavigation)
{
    const QString scheme = target.scheme().toLower();
    const bool local = scheme == QLatin1String(LocalSchemeName);
    if (!local && scheme != u"file"_s)
        return true;
    if (usersOwnNavigation && mainFrameNavigation)
        return true;
    // Past this check only a local target requested for a local page remains. Any "file:" target
    // that is not the user's own main-frame navigation is refused here.
    if (!local || firstParty.scheme().compare(QLatin1String(LocalSchemeName), Qt::CaseInsensitive) != 0)
        return false;
    const QString source = LocalPathOf(firstParty);
    const QString wanted = LocalPathOf(target);
    if (source.isEmpty() || wanted.isEmpty())
        return false;
    const bool fromListing = firstParty.path().endsWith(u'/');
    if (fromListing && mainFrameNavigation)
        return true;
    // For a page at "/a/b/page.html" the folder is "/a/b". Both sides are resolved, so a link that
    // sits inside the folder but points out of it is judged by where it leads.
    const QString folder = fromListing ? source : QFileInfo(source).path();
    return IsInside(ResolvedPath(folder), ResolvedPath(wanted));
}

void TLocalRequestGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QWebEngineUrlRequestInfo::NavigationType type = info.navigationType();
    const bool usersOwn = type == QWebEngineUrlRequestInfo::NavigationTypeTyped
                          || type == QWebEngineUrlRequestInfo::NavigationTypeBackForward
                          || type == QWebEngineUrlRequestInfo::NavigationTypeReload;
    const bool mainFrame = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    if (!IsLocalRequestAllowed(info.requestUrl(), info.firstPartyUrl(), usersOwn, mainFrame))
        info.block(true);
}

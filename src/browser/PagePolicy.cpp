#include "PagePolicy.h"

using namespace Qt::StringLiterals;

namespace {

// An address without an origin of its own: about:blank, "data:", an empty address.
bool IsOpaque(const QUrl &url)
{
    return url.isEmpty() || url.scheme().isEmpty() || url.scheme() == u"about"_s || url.scheme() == u"data"_s;
}

// The engine leaves a scheme's own port out of its addresses; Qt keeps what it is given.
int PortOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == u"https"_s ? 443 : scheme == u"http"_s ? 80 : -1);
}

} // namespace

bool IsSameOriginAsMainFrame(const QUrl &dialogOrigin, const QUrl &mainFrameUrl)
{
    if (IsOpaque(dialogOrigin) || IsOpaque(mainFrameUrl))
        return IsOpaque(dialogOrigin) && IsOpaque(mainFrameUrl);
    return dialogOrigin.scheme().compare(mainFrameUrl.scheme(), Qt::CaseInsensitive) == 0
           && dialogOrigin.host().compare(mainFrameUrl.host(), Qt::CaseInsensitive) == 0
           && PortOf(dialogOrigin) == PortOf(mainFrameUrl);
}

bool IsPopupAddressAllowed(const QUrl &target)
{
    const QString scheme = target.scheme().toLower();
    if (scheme == u"http"_s || scheme == u"https"_s)
        return true;
    return target.toString() == u"about:blank"_s;
}

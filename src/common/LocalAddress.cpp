/*
 * Strips the root, splits the path at '/' and percent-encodes each part. "/home/u/" splits into
 * home, u and an empty part, so its address keeps the trailing '/'.
 */
#include "LocalAddress.h"

#include <QDir>
#include <QStringList>
#include <QUrl>

using namespace Qt::StringLiterals;

QString LocalPathToUrl(const QString &path)
{
    QString rest = QDir::fromNativeSeparators(path);
#ifdef Q_OS_WIN
    rest.remove(1, 1); // the drive letter stands as the first component: c:/a → c/a
#else
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
#endif
    QStringList parts = rest.split(u'/');
    for (QString &part : parts)
        part = QString::fromLatin1(QUrl::toPercentEncoding(part));
    return QLatin1StringView(LocalSchemeName) + u"://"_s + parts.join(u'/');
}

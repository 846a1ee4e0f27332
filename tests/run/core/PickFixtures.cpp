/*
 * Loads pick fixture pages as UTF-8 text and finds an element by its tag and shown text.
 */
#include "PickFixtures.h"

#include "TempHome.h"

#include <QFile>

QString PickPage(const QString &name)
{
    QFile file(FixturePath(QStringLiteral("pick/") + name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

int ElementShowing(const TPageTree &tree, const QString &tag, const QString &text, int nth)
{
    // nth counts down only on matches, so nth 1 returns the second match.
    for (int i = 0; i < tree.Count(); ++i)
        if (tree.Node(i).Tag == tag && tree.Text(i) == text && nth-- == 0)
            return i;
    return -1;
}

#include "Screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

void SaveScreenshot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("GARNER_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

/*
 * Reads and writes window geometry and splitter sizes in Settings.ini through QSettings, using one
 * group per window name. Default sizes are worked out from the available area of the window's
 * screen. When nothing usable is stored, a restore falls back to a bounded default size centred on
 * that area.
 */
#include "WindowPlacement.h"

#include "ProgramFolder.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

QRect AvailableGeometry(const QWidget *window)
{
    // Falls back to the primary screen, and to 1024 by 768 when there is no screen at all.
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QString SplitterKey(const QString &name, const QSplitter *splitter)
{
    // Example: window "MainFrm" with a splitter named "spl1" gives the key "MainFrm/spl1Sizes".
    return name % u'/' % splitter->objectName() % u"Sizes";
}

} // namespace

QString WindowSettingsFile()
{
    return ProgramFile(u"Settings.ini"_s);
}

QSize ScreenShare(const QWidget *window, double share)
{
    const QSize available = AvailableGeometry(window).size();
    return QSize(qRound(available.width() * share), qRound(available.height() * share));
}

QSize PageWindowSize(const QWidget *window)
{
    const QSize available = AvailableGeometry(window).size();
    // Example: on an available area of 1280 by 720, 85 % is 1088 by 612. That grows to the 1100 by
    // 750 floor and is then cut to 1100 by 720.
    return ScreenShare(window, 0.85).expandedTo(QSize(1100, 750)).boundedTo(available);
}

bool RestoreWindowPlacement(QWidget *window, const QString &name, const QSize &defaultSize)
{
    const QSettings settings(WindowSettingsFile(), QSettings::IniFormat);
    const QByteArray stored = settings.value(name % u"/Geometry").toByteArray();
    // Both an empty value and geometry that restoreGeometry rejects fall through to the default.
    if (!stored.isEmpty() && window->restoreGeometry(stored))
        return true;
    const QRect available = AvailableGeometry(window);
    window->resize(defaultSize.boundedTo(available.size()));
    // Centres the frame rectangle on the available area and moves the window to that rectangle's
    // top-left corner.
    QRect frame = window->frameGeometry();
    frame.moveCenter(available.center());
    window->move(frame.topLeft());
    return false;
}

void SaveWindowPlacement(const QWidget *window, const QString &name)
{
    // A program folder that cannot be written only costs the remembered size.
    QSettings settings(WindowSettingsFile(), QSettings::IniFormat);
    settings.setValue(name % u"/Geometry", window->saveGeometry());
}

bool RestoreSplitterSizes(QSplitter *splitter, const QString &name)
{
    const QSettings settings(WindowSettingsFile(), QSettings::IniFormat);
    const QList<QVariant> stored = settings.value(SplitterKey(name, splitter)).toList();
    QList<int> sizes;
    for (const QVariant &size : stored)
        sizes.append(size.toInt());
    // Ignored when nothing is stored, or when the stored count differs from the splitter's number
    // of panes.
    if (sizes.size() != splitter->count())
        return false;
    splitter->setSizes(sizes);
    return true;
}

void SaveSplitterSizes(const QSplitter *splitter, const QString &name)
{
    QList<QVariant> sizes;
    for (int size : splitter->sizes())
        sizes.append(size);
    QSettings settings(WindowSettingsFile(), QSettings::IniFormat);
    settings.setValue(SplitterKey(name, splitter), sizes);
}

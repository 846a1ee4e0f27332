#pragma once

#include <QSize>
#include <QString>

class QSplitter;
class QWidget;

// Where windows open and how their splitters are divided, kept between starts in
// "Settings.ini" in the program folder: one group per window name, written when the window
// is hidden, read when it is first shown. A window without a stored placement opens at the
// size it asks for, centred on its screen.

// A window that shows a page: at least 1100 by 750 pixels and 85 % of the available
// screen, never more than the available screen.
QSize PageWindowSize(const QWidget *window);
// The given share of the available screen in each direction.
QSize ScreenShare(const QWidget *window, double share);

// Applies the stored size, position and state of the window named name; without one,
// resizes it to defaultSize (bounded by the available screen) and centres it. Answers
// whether a stored placement was applied.
bool RestoreWindowPlacement(QWidget *window, const QString &name, const QSize &defaultSize);
void SaveWindowPlacement(const QWidget *window, const QString &name);

// The same for a splitter of the window; keyed by the splitter's object name.
bool RestoreSplitterSizes(QSplitter *splitter, const QString &name);
void SaveSplitterSizes(const QSplitter *splitter, const QString &name);

// The settings file.
QString WindowSettingsFile();

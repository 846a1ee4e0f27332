#pragma once

#include <QString>

class QWidget;

// Saves what the window shows as name.png in the folder named by GARNER_SCREENSHOTS, so that
// a person can look at windows that tests open offscreen; without the variable it does nothing.
void SaveScreenshot(QWidget *window, const QString &name);

#pragma once

#include <QString>
#include <functional>

class QWidget;

// How the rule library opens a run window for a rule: the run window's code fills this
// once at start-up (it creates the window, hands it the rule id and name, shows it modally
// and frees it). While it is empty, "运行" tells the user that runs are not available.
using TRunWindowOpener = std::function<void(QWidget *owner, const QString &id, const QString &name)>;

TRunWindowOpener &RunWindowOpener();

// Puts the run window behind the opener. Called once at start-up.
void InstallRunWindow();

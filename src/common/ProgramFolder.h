#pragma once

#include <QString>

// The folder that holds everything Garner keeps "in the program folder": the rule tree,
// the rule store, the language file, result folders and the browser cache. It is the
// folder of the executable unless GARNER_HOME names another one (tests, read-only
// installs). Nothing else in Garner decides where those files live.
QString ProgramFolder();

// ProgramFolder() joined with a relative name, with the platform's separators left to Qt.
QString ProgramFile(const QString &name);

#pragma once

#include <QString>
#include <functional>

// The folder that holds everything Garner keeps "in the program folder": the rule tree, the rule
// store, the language file, result folders and the browser cache. GARNER_HOME names it; else it is
// the executable's folder, unless it is installed (ProgramFolderChoice.h): then $XDG_DATA_HOME/garner, by default
// ~/.local/share/garner, made when asked for (ProgramFolderChoice.h). Nothing else decides it.
QString ProgramFolder();

// ProgramFolder() joined with a relative name, with the platform's separators left to Qt.
QString ProgramFile(const QString &name);

// Whatever keeps files open in the program folder (the browser profile keeps its cache and
// storage there) registers how to let them go. ReleaseProgramFolder runs each registered
// release once and forgets it; afterwards the folder can be removed, and the next use opens
// afresh in whatever folder is then the program folder. Main thread only. ReleaseProgramFolder
// answers whether there was anything to release.
void AddProgramFolderRelease(std::function<void()> release);
bool ReleaseProgramFolder();

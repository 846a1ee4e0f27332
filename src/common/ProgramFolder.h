#pragma once

#include <QString>
#include <functional>

// The folder that holds everything Garner keeps "in the program folder": the rule tree,
// the rule store, the language file, result folders and the browser cache. It is the
// folder named by GARNER_HOME when that is set; otherwise the folder of the executable
// when it can be written, and when it cannot (an installed program) the user's data folder,
// $XDG_DATA_HOME/garner (~/.local/share/garner), made when first asked for. Nothing else
// in Garner decides where those files live.
QString ProgramFolder();

// ProgramFolder() joined with a relative name, with the platform's separators left to Qt.
QString ProgramFile(const QString &name);

// What ProgramFolder() chooses from, so that the choice is seen apart from the machine.
struct TProgramFolderPlaces
{
    QString GarnerHome;               // GARNER_HOME; empty when not set
    QString ExecutableFolder;
    bool ExecutableFolderWritable = true;
    QString XdgDataHome;              // XDG_DATA_HOME; empty when not set
    QString UserHome;
};
QString ChooseProgramFolder(const TProgramFolderPlaces &places);

// Makes the program folder when it is missing and answers why Garner cannot keep its files
// there (a message naming the folder), or an empty text when it can.
QString ProgramFolderProblem();

// Whatever keeps files open in the program folder (the browser profile keeps its cache and
// storage there) registers how to let them go. ReleaseProgramFolder runs each registered
// release once and forgets it; afterwards the folder can be removed, and the next use opens
// afresh in whatever folder is then the program folder. Main thread only. ReleaseProgramFolder
// answers whether there was anything to release.
void AddProgramFolderRelease(std::function<void()> release);
bool ReleaseProgramFolder();

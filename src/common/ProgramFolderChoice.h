#pragma once

#include <QString>

// How ProgramFolder() (ProgramFolder.h) finds the program folder, and whether it can be used.

// What the choice is made from, so that it is seen apart from the machine.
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

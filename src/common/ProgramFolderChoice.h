#pragma once

#include <QString>

// How ProgramFolder() (ProgramFolder.h) finds the program folder, and whether it can be used.

// What the choice is made from, so that it is seen apart from the machine.
struct TProgramFolderPlaces
{
    QString GarnerHome;               // GARNER_HOME; empty when not set
    QString ExecutableFolder;
    bool Installed = false;           // IsInstalledProgramFolder(ExecutableFolder)
    QString XdgDataHome;              // XDG_DATA_HOME; empty when not set
    QString UserHome;
};
QString ChooseProgramFolder(const TProgramFolderPlaces &places);

// The name of the file the package puts beside the installed programs.
inline constexpr const char *InstalledMarkerName = "garner-installed";

// Whether the programs in folder are an installed copy, which never writes its own folder
// (not even as the superuser, who could): the package's marker file is beside them, or the
// folder is under /usr. Whether the folder can be written decides nothing.
bool IsInstalledProgramFolder(const QString &folder);
// What a caller does with the program folder, and the language its messages are in (the
// window speaks Chinese, garner-tool English).
enum class TFolderNeed { Read, Write };
enum class TMessageLanguage { English, Chinese };

// Answers why Garner cannot keep its files in the program folder (a message naming the
// folder), or an empty text when it can. A writer has the folder made when it is missing; a
// reader makes nothing (a folder not made yet holds no rules) and is told only of a folder that
// cannot be made or is no folder.
QString ProgramFolderProblem(TFolderNeed need = TFolderNeed::Write, TMessageLanguage language = TMessageLanguage::English);

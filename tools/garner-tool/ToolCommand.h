#pragma once

#include <QStringList>
#include <span>

// One sub-command of garner-tool: its name, a line for the overview, its full usage text,
// whether the command line given drives a browser (none: never), and the function that runs
// it with the arguments after the name. It returns the exit status (0 done, 1 the work
// failed, 2 the command line was wrong).
//
// garner-tool is two programs, so that the commands without a page start at once: garner-tool
// links no window or browser library, and hands a command line that drives a browser to
// garner-tool-browser (BrowserPart.h), which has the browser engine and the run window. Such a
// command's usage and run function are in that program only (none here).
struct TToolCommand
{
    const char *Name;
    const char *Summary;
    QString (*Usage)();
    bool (*NeedsBrowser)(const QStringList &args);
    int (*Run)(const QStringList &args);
};

// The command named, or none.
const TToolCommand *FindToolCommand(std::span<const TToolCommand> commands, const QString &name);

// The command line after the program name, as text.
QStringList ToolArguments(int argc, char **argv);

// Takes "--home DIR" from the front of the arguments (before the command; it may repeat) and
// makes DIR the program folder of every command. False, with the message written, when a
// "--home" has no folder.
bool TakeHomeOption(QStringList &args);

// Takes the command's name with every "--home DIR" just before and just after it, so that
// "--home DIR rules test ID" and "rules --home DIR test ID" are one command line. False when a
// "--home" has no folder; name is empty when no command is given.
bool TakeCommandName(QStringList &args, QString &name);

// Writes a line to standard output or standard error in UTF-8.
void ToolOut(const QString &line);
void ToolErr(const QString &line);

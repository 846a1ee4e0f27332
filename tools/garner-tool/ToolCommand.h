#pragma once

#include <QStringList>

// One sub-command of garner-tool: its name, a line for the overview, its full usage text,
// whether the command line given drives a browser (it then gets a widget application with the
// browser engine prepared; none: never), and the function that runs it with the arguments after the name. It returns the
// exit status (0 done, 1 the work failed, 2 the command line was wrong).
struct TToolCommand
{
    const char *Name;
    const char *Summary;
    QString (*Usage)();
    bool (*NeedsBrowser)(const QStringList &args);
    int (*Run)(const QStringList &args);
};

// Writes a line to standard output or standard error in UTF-8.
void ToolOut(const QString &line);
void ToolErr(const QString &line);

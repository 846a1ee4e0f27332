#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// "garner-tool script": runs a unit's Main, or a value-processing expression wrapped and run
// exactly as a rule's field runs it, so that users can try an expression before using it.
// ShowMessage and AddLog lines and the result go to out; a failure goes to err as
// "where:line:column: message". Status 0 done, 1 the script failed, 2 a wrong command line.
//
//   run FILE [--timeout SECONDS]                        FILE read as DecodeFileText reads it
//   eval EXPRESSION [--value VALUE] [--timeout SECONDS]
// The usage lines, ending with a line break.
QString ScriptToolUsage();
int RunScriptTool(const QStringList &arguments, QTextStream &out, QTextStream &err);

// garner-tool script: runs a unit's Main or tries a value-processing expression (ScriptTool.h).

#include "ScriptTool.h"

#include <QTextStream>
#include <cstdio>

QString ScriptUsage()
{
    return ScriptToolUsage();
}

int ScriptCommand(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int status = RunScriptTool(args, out, err);
    out.flush();
    err.flush();
    return status;
}

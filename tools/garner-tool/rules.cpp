// garner-tool rules: the rule library and the rule store from the command line.

#include "RulesTool.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <cstdio>

QString RulesUsage()
{
    return RulesToolUsage();
}

bool RulesNeedBrowser(const QStringList &args)
{
    return RulesToolNeedsBrowser(args);
}

int RulesCommand(const QStringList &args, const TLivePageReader &readLivePage)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 1;
    const int status = RunRulesTool(args, out, err, in, readLivePage);
    out.flush();
    err.flush();
    return status;
}

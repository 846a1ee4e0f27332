// garner-tool rules: the rule library and the rule store from the command line.

#include "RulesTool.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <cstdio>

// "rules test" reads its page as a run does, in the run window of garner-tool-browser, which
// the rule library's own commands never need.
bool IsRulesTest(const QStringList &args)
{
    return !args.isEmpty() && args.first() == QStringLiteral("test");
}

QString RulesUsage()
{
    return RulesToolUsage()
        + QStringLiteral("  test RULE_ID [--page FILE|URL] [--json]\n"
                         "                                     try the rule on its first page (login and search\n"
                         "                                     as a run does), save nothing, report each field;\n"
                         "                                     exit 0 every field filled, 1 not, 5 a login that\n"
                         "                                     needs a person\n");
}

bool RulesNeedBrowser(const QStringList &args)
{
    return IsRulesTest(args) || RulesToolNeedsBrowser(args);
}

int RulesCommand(const QStringList &args, const TLivePageReader &readLivePage, const TElementJudge &judge)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 1;
    const int status = RunRulesTool(args, out, err, in, readLivePage, judge);
    out.flush();
    err.flush();
    return status;
}

// garner-tool rules: the rule library and the rule store from the command line.

#include "RulesTool.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <cstdio>

bool RulesTestNeedsBrowser(const QStringList &args);
int RulesTestCommand(const QStringList &args);

namespace {

// "rules test" drives the run window, which the rule library's own commands never need.
bool IsTest(const QStringList &args)
{
    return !args.isEmpty() && args.first() == QStringLiteral("test");
}

} // namespace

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
    return IsTest(args) ? RulesTestNeedsBrowser(args.mid(1)) : RulesToolNeedsBrowser(args);
}

int RulesCommand(const QStringList &args, const TLivePageReader &readLivePage)
{
    if (IsTest(args))
        return RulesTestCommand(args.mid(1));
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

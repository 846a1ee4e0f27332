// garner-tool: command-line programs over Garner's libraries. Each sub-command lives in its
// own file; adding one is that file plus its entry in the table below (and in BrowserPart.cpp
// when it drives a browser).

#include "BrowserPart.h"
#include "ProgramFolderChoice.h"
#include "ExtractCommand.h"
#include "RulesTool.h"
#include "ToolCommand.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

int ScriptCommand(const QStringList &args);
QString ScriptUsage();
int RulesCommand(const QStringList &args, const TLivePageReader &readLivePage, const TElementJudge &judge);
QString RulesUsage();
bool RulesNeedBrowser(const QStringList &args);
int ResultsCommand(const QStringList &args);
QString ResultsUsage();
int ScheduleCommand(const QStringList &args);
QString ScheduleUsage();

namespace {

const TToolCommand Commands[] = {
    {"script", "script run FILE | script eval EXPR [--value V]   run a unit's Main, or test a value expression",
     ScriptUsage, nullptr, ScriptCommand},
    {"rules", "rules list|show|put|mkdir|delete|export|import|check|demo|detect ...   the rule library and rule store",
     RulesUsage, RulesNeedBrowser, [](const QStringList &args) { return RulesCommand(args, {}, {}); }},
    {"extract", "extract RULE_ID PAGE_FILE [--out FILE]   a rule's records on a saved page, as CSV", ExtractUsage,
     ExtractNeedsBrowser, [](const QStringList &args) { return ExtractCommand(args, {}); }},
    {"results", "results RULE_ID [--export FILE [--format xlsx|csv|txt|jsonl|sqlite] [--columns \"title,...\"]]   "
                "a rule's saved results, or their export",
     ResultsUsage, nullptr, ResultsCommand},
    {"schedule", "schedule add RULE_OR_CATEGORY --on 'CALENDAR' [--export ...] | list | remove ID   "
                 "collect on a schedule through systemd user timers (or cron)",
     ScheduleUsage, nullptr, ScheduleCommand},
    {"run", "run RULE_ID... | run --category NAME [options]   collect with the rules, without a window",
     nullptr, [](const QStringList &) { return true; }, nullptr},
};

void Usage()
{
    ToolErr(u"usage: garner-tool [--home DIR] COMMAND [ARGUMENTS]   (garner-tool COMMAND --help for its options)"_s);
    for (const TToolCommand &command : Commands)
        ToolErr(u"  "_s + QString::fromUtf8(command.Summary));
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args = ToolArguments(argc, argv);
    QString name;
    if (!TakeCommandName(args, name))
        return 2;
    if (name.isEmpty() || name == u"--help"_s) {
        Usage();
        return name.isEmpty() ? 2 : 0;
    }
    const TToolCommand *command = FindToolCommand(Commands, name);
    if (!command) {
        ToolErr(u"garner-tool: unknown command '"_s + name + u"'"_s);
        Usage();
        return 2;
    }
    // The program folder is found from the executable's place, which the application knows.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Garner"_s);
    // Every command but script reads the program folder: one that cannot be had is named
    // before a command would take its absence for an empty library.
    if (name != u"script"_s && !args.contains(u"--help"_s))
        if (const QString problem = ProgramFolderProblem(TFolderNeed::Read); !problem.isEmpty()) {
            ToolErr(u"garner-tool: "_s + problem);
            return 1;
        }
    if (command->NeedsBrowser && command->NeedsBrowser(args))
        return ExecBrowserPart(argc, argv);
    if (args.contains(u"--help"_s)) {
        ToolOut(command->Usage().trimmed());
        return 0;
    }
    return command->Run(args);
}

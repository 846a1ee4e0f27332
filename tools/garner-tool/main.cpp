// garner-tool: command-line programs over Garner's libraries. Each sub-command lives in its
// own file; adding one is that file plus its entry in the table below.

#include "ToolCommand.h"

#include <QCoreApplication>
#include <cstdio>

using namespace Qt::StringLiterals;

int ScriptCommand(const QStringList &args);
int RulesCommand(const QStringList &args);
int ExtractCommand(const QStringList &args);
int ResultsCommand(const QStringList &args);

namespace {

const TToolCommand Commands[] = {
    {"script", "script run FILE | script eval EXPR [--value V]   run a unit's Main, or test a value expression",
     ScriptCommand},
    {"rules", "rules list|show|put|mkdir|delete|export|import|check ...   the rule library and rule store",
     RulesCommand},
    {"extract", "extract RULE_ID PAGE_FILE [--out FILE]   a rule's records on a saved page, as CSV", ExtractCommand},
    {"results", "results RULE_ID [--export FILE [--format xlsx|csv|txt|jsonl|sqlite] [--columns \"title,...\"]]   "
                "a rule's saved results, or their export",
     ResultsCommand},
};

void Usage()
{
    ToolErr(u"usage: garner-tool COMMAND [ARGUMENTS]"_s);
    for (const TToolCommand &command : Commands)
        ToolErr(u"  "_s + QString::fromUtf8(command.Summary));
}

} // namespace

void ToolOut(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void ToolErr(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Garner"_s);
    QStringList args = app.arguments().mid(1);
    // The program folder may be given before the command as well as after it.
    while (args.size() >= 2 && args.first() == u"--home"_s) {
        qputenv("GARNER_HOME", args.at(1).toLocal8Bit());
        args.remove(0, 2);
    }
    if (args.isEmpty()) {
        Usage();
        return 2;
    }
    const QString name = args.takeFirst();
    for (const TToolCommand &command : Commands)
        if (name == QLatin1StringView(command.Name)) return command.Run(args);
    ToolErr(u"garner-tool: unknown command '"_s + name + u"'"_s);
    Usage();
    return 2;
}

// garner-tool: command-line programs over Garner's libraries. Each sub-command lives in its
// own file; adding one is that file plus its entry in the table below.

#include "BrowserEnvironment.h"
#include "ToolCommand.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

int ScriptCommand(const QStringList &args);
int RulesCommand(const QStringList &args);
bool RulesNeedBrowser(const QStringList &args);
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
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    // The program folder may be given before the command as well as after it.
    while (args.size() >= 2 && args.first() == u"--home"_s) {
        qputenv("GARNER_HOME", args.at(1).toLocal8Bit());
        args.remove(0, 2);
    }
    // A command that reads a live page gets the browser engine, on the offscreen platform
    // when there is no display (cron, SSH).
    std::unique_ptr<QCoreApplication> app;
    if (!args.isEmpty() && args.first() == u"rules"_s && RulesNeedBrowser(args.mid(1))) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
            && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        PrepareChromiumFlags();
        RegisterLocalScheme();
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(u"Garner"_s);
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

// garner-tool: command-line programs over Garner's libraries. Each sub-command lives in its
// own file; adding one is that file plus its entry in the table below.

#include "StartUp.h"
#include "ToolCommand.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

int ScriptCommand(const QStringList &args);
QString ScriptUsage();
int RulesCommand(const QStringList &args);
QString RulesUsage();
int RunCommand(const QStringList &args);
QString RunUsage();
bool RulesNeedBrowser(const QStringList &args);
bool RunNeedsBrowser(const QStringList &args);
int ExtractCommand(const QStringList &args);
QString ExtractUsage();
int ResultsCommand(const QStringList &args);
QString ResultsUsage();

namespace {

const TToolCommand Commands[] = {
    {"script", "script run FILE | script eval EXPR [--value V]   run a unit's Main, or test a value expression",
     ScriptUsage, nullptr, ScriptCommand},
    {"rules", "rules list|show|put|mkdir|delete|export|import|check|demo|detect ...   the rule library and rule store",
     RulesUsage, RulesNeedBrowser, RulesCommand},
    {"extract", "extract RULE_ID PAGE_FILE [--out FILE]   a rule's records on a saved page, as CSV", ExtractUsage,
     nullptr, ExtractCommand},
    {"results", "results RULE_ID [--export FILE [--format xlsx|csv|txt|jsonl|sqlite] [--columns \"title,...\"]]   "
                "a rule's saved results, or their export",
     ResultsUsage, nullptr, ResultsCommand},
    {"run", "run RULE_ID... | run --category NAME [options]   collect with the rules, without a window",
     RunUsage, RunNeedsBrowser, RunCommand},
};

void Usage()
{
    ToolErr(u"usage: garner-tool [--home DIR] COMMAND [ARGUMENTS]   (garner-tool COMMAND --help for its options)"_s);
    for (const TToolCommand &command : Commands)
        ToolErr(u"  "_s + QString::fromUtf8(command.Summary));
}

QStringList Arguments(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

// Without a display the browser still runs, on Qt's offscreen platform, so a command that
// drives it works from cron, a systemd timer or an SSH session.
void ChooseOffscreenWithoutDisplay()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
    // One write per line: processes side by side share standard error.
    std::fputs((line + u'\n').toUtf8().constData(), stderr);
    std::fflush(stderr);
}

int main(int argc, char **argv)
{
    QStringList args = Arguments(argc, argv);
    // "--home DIR" before the command names the program folder for every command.
    while (!args.isEmpty() && args.first() == u"--home"_s) {
        if (args.size() < 2) {
            ToolErr(u"garner-tool: --home needs a folder"_s);
            return 2;
        }
        qputenv("GARNER_HOME", args.at(1).toLocal8Bit());
        args.remove(0, 2);
    }
    if (args.isEmpty() || args.first() == u"--help"_s) {
        Usage();
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    const TToolCommand *command = nullptr;
    for (const TToolCommand &candidate : Commands)
        if (name == QLatin1StringView(candidate.Name))
            command = &candidate;
    if (!command) {
        ToolErr(u"garner-tool: unknown command '"_s + name + u"'"_s);
        Usage();
        return 2;
    }
    if (args.contains(u"--help"_s)) {
        ToolOut(command->Usage().trimmed());
        return 0;
    }

    std::unique_ptr<QCoreApplication> app;
    if (command->NeedsBrowser && command->NeedsBrowser(args)) {
        ChooseOffscreenWithoutDisplay();
        PrepareStartUp();
        app = std::make_unique<QApplication>(argc, argv);
        // The run windows come and go; closing the last one must not end the program.
        QApplication::setQuitOnLastWindowClosed(false);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(u"Garner"_s);
    return command->Run(args);
}

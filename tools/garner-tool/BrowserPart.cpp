// garner-tool-browser: garner-tool's commands that drive the browser engine (BrowserPart.h),
// with the same command line as garner-tool. Each of them gets a widget application with the
// browser engine prepared, on Qt's offscreen platform when there is no display.

#include "BrowserPart.h"
#include "ElementReader.h"
#include "ExtractCommand.h"
#include "RenderedSource.h"
#include "RulesTool.h"
#include "StartUp.h"
#include "ToolCommand.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int RulesCommand(const QStringList &args, const TLivePageReader &readLivePage, const TElementJudge &judge);
bool IsRulesTest(const QStringList &args);
int RulesTestCommand(const QStringList &args);
QString RulesUsage();
int RunCommand(const QStringList &args);
QString RunUsage();

namespace {

const TToolCommand Commands[] = {
    {"rules", nullptr, RulesUsage, nullptr,
     [](const QStringList &args) {
         return IsRulesTest(args) ? RulesTestCommand(args.mid(1)) : RulesCommand(args, ReadRenderedSource, [](const QString &query) { return TryElementQuery(query); });
     }},
    {"run", nullptr, RunUsage, nullptr, RunCommand},
    {"extract", nullptr, ExtractUsage, nullptr,
     [](const QStringList &args) { return ExtractCommand(args, ReadRenderedElements); }},
};

// Without a display the browser still runs, on Qt's offscreen platform, so a command that
// drives it works from cron, a systemd timer or an SSH session.
void ChooseOffscreenWithoutDisplay()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args = ToolArguments(argc, argv);
    QString name;
    if (!TakeCommandName(args, name))
        return 2;
    const TToolCommand *command = FindToolCommand(Commands, name);
    if (!command) {
        ToolErr(u"%1: garner-tool starts this program for its commands that drive a browser; run garner-tool"_s.arg(
            QLatin1StringView(BrowserPartName)));
        return 2;
    }
    if (args.contains(u"--help"_s)) {
        ToolOut(command->Usage().trimmed());
        return 0;
    }
    ChooseOffscreenWithoutDisplay();
    PrepareStartUp();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Garner"_s);
    // The run windows come and go; closing the last one must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    return command->Run(args);
}

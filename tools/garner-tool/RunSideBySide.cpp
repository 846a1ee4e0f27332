/*
 * Runs the planned rules in parallel child processes of this same executable, driven by a 50 ms
 * timer inside a local event loop. On each tick, a newly seen stop request first becomes one
 * terminate() per running child. Next, ended children are reaped: each one's JSON line is printed
 * and its status folded in with WorseStatus. Then rules are started in plan order until
 * options.Jobs run, and the loop quits when nothing is running. TRuleProcess pairs each child with
 * its planned rule, so that a line can be made for a child that printed none.
 */
#include "RunSideBySide.h"

#include "ProgramFolder.h"
#include "RuleRun.h"
#include "RunStatus.h"
#include "StopSignals.h"
#include "ToolCommand.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <list>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

struct TRuleProcess
{
    TPlannedRule Rule;
    std::unique_ptr<QProcess> Process;
};

QStringList ArgumentsFor(const TPlannedRule &rule, const TRunOptions &options)
{
    // --home passes the program folder on, so each child reads the same rule store and writes the
    // same results.
    QStringList arguments = {u"--home"_s, ProgramFolder(), u"run"_s, rule.Id};
    arguments += options.PassOn;
    // Every rule has its own file, even when only one of the selection runs here.
    if (!options.ExportFile.isEmpty())
        arguments += {u"--export"_s, ExportFileFor(options, rule.Id, true)};
    return arguments;
}

std::unique_ptr<QProcess> Start(const TPlannedRule &rule, const TRunOptions &options)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(QCoreApplication::applicationFilePath());
    process->setArguments(ArgumentsFor(rule, options));
    // Children get no standard input, so none of them reads from the terminal.
    process->setStandardInputFile(QProcess::nullDevice());
    // Standard error goes straight through to ours; standard output is kept for the JSON line.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A group of its own: Ctrl+C at a terminal signals the whole foreground group, and a run
    // that heard it from the terminal and again from here would end at once without saving.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    process->start();
    return process;
}

// The exit status of an ended process, and its JSON line (one made here when it printed none).
int StatusOf(QProcess &process)
{
    // A child that failed to start or crashed counts as 1, whatever exitCode() holds.
    if (process.error() == QProcess::FailedToStart || process.exitStatus() == QProcess::CrashExit)
        return 1;
    return process.exitCode();
}

QString LineOf(TRuleProcess &run, int status)
{
    // All of standard output is read only after the child ended, and the first line starting with
    // '{' is taken as its JSON line.
    const QList<QByteArray> lines = run.Process->readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith('{'))
            return QString::fromUtf8(line);
    TRuleOutcome outcome;
    outcome.Id = run.Rule.Id;
    outcome.Name = run.Rule.Name;
    outcome.Status = status;
    return OutcomeJsonLine(outcome);
}

} // namespace

int RunSideBySide(const QList<TPlannedRule> &plan, const TRunOptions &options,
                  const std::function<void(const QString &)> &log)
{
    std::list<TRuleProcess> running;
    qsizetype next = 0;
    int status = 0;
    bool stopping = false;

    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (!stopping && TStopSignals::Requested()) {
            stopping = true;
            // 130 ranks worst in WorseStatus, so the overall status becomes 130.
            status = WorseStatus(status, 130);
            // With a plan of 10, Jobs 3 and next at 5, this reads "stopping the 3 rules that run;
            // 5 rules are left out".
            log(u"run: stopping the %1 rules that run; %2 rules are left out"_s.arg(running.size()).arg(plan.size() - next));
            for (TRuleProcess &run : running)
                run.Process->terminate();
        }
        for (auto run = running.begin(); run != running.end();) {
            if (run->Process->state() != QProcess::NotRunning) {
                ++run;
                continue;
            }
            const int runStatus = StatusOf(*run->Process);
            if (runStatus != 0 && run->Process->exitStatus() == QProcess::CrashExit)
                log(u"run: the process of rule %1 (%2) crashed"_s.arg(run->Rule.Id, run->Rule.Name));
            ToolOut(LineOf(*run, runStatus));
            status = WorseStatus(status, runStatus);
            // erase answers the following element, so the loop goes on without a separate
            // increment.
            run = running.erase(run);
        }
        // Once stopping is set, nothing new starts, so the loop ends when the terminated children
        // have been reaped.
        while (!stopping && qsizetype(running.size()) < options.Jobs && next < plan.size()) {
            const TPlannedRule &rule = plan.at(next++);
            running.push_back({rule, Start(rule, options)});
            log(u"run: rule %1 (%2) started in process %3"_s.arg(rule.Id, rule.Name).arg(running.back().Process->processId()));
        }
        // An empty plan quits on the first tick.
        if (running.empty())
            loop.quit();
    });
    // No child starts before the first tick, 50 ms after exec begins.
    tick.start(50);
    loop.exec();
    return status;
}

// garner-tool run: runs rules in the real run window without a person, for servers and
// scheduled collections. See RunUsage() for the command line and the exit statuses.

#include "HeadlessRunner.h"
#include "PeakMemory.h"
#include "ProgramFolderChoice.h"
#include "RuleRun.h"
#include "RunLogSink.h"
#include "RunOptions.h"
#include "RunPlan.h"
#include "RunSettingsCheck.h"
#include "RunSideBySide.h"
#include "RunStatus.h"
#include "StopSignals.h"
#include "ToolCommand.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

int RunCommand(const QStringList &args)
{
    TRunOptions options;
    QList<TPlannedRule> plan;
    QStringList notes;
    TProxySetting proxy;
    try {
        options = ParseRunOptions(args);
        plan = PlanRuleRuns(options, notes);
        proxy = CheckRunSettings(options, plan);
    } catch (const ERunUsage &e) {
        ToolErr(u"garner-tool run: "_s + e.Message());
        return 2;
    }
    for (const QString &note : notes)
        ToolErr(u"garner-tool run: "_s + note);
    // A run keeps its results and the browser's cache in the program folder.
    if (const QString problem = ProgramFolderProblem(); !problem.isEmpty()) {
        ToolErr(u"garner-tool run: "_s + problem);
        return 1;
    }

    TRunLogSink sink;
    QString error;
    if (!sink.Open(options.LogFile, error)) {
        ToolErr(u"garner-tool run: "_s + error);
        return 2;
    }
    const auto log = [&sink](const QString &line) { sink.Line(line); };
    TToolMessageSeam messages(log);
    TStopSignals stopSignals;
    // Before the first browser: the engine takes its proxy for the whole program.
    ApplyProcessProxy(proxy);
    if (options.Jobs > 1)
        return RunSideBySide(plan, options, log);

    // A browser process stopped from outside outlives everything the engine does at its end.
    const struct TEndStopped
    {
        ~TEndStopped() { EndStoppedProcesses(QCoreApplication::applicationPid()); }
    } endStopped;
    int status = 0;
    for (const TPlannedRule &rule : plan) {
        // A stop asked for between two rules ends the command before the next one starts.
        if (TStopSignals::Requested())
            return 130;
        // A shard's exports are named per rule, as the other shards' are, even when it holds one rule.
        const bool severalRules = plan.size() > 1 || options.ShardCount > 0;
        const TRuleOutcome outcome = RunRule(rule, options, ExportFileFor(options, rule.Id, severalRules), messages, log);
        ToolOut(OutcomeJsonLine(outcome));
        if (outcome.Interrupted)
            return 130;
        // A rule that did not end normally does not keep the others from running.
        status = WorseStatus(status, outcome.Status);
    }
    return status;
}

// garner-tool schedule: collections run by the system's scheduler. A schedule is a systemd
// user timer and service calling "garner-tool run" for a rule or a category of this program
// folder; where no user manager runs, the same run as a crontab line, written when asked for.

#include "CommaList.h"
#include "ProgramFolder.h"
#include "RuleJson.h"
#include "RuleTree.h"
#include "ScheduleSetup.h"
#include "SystemScheduler.h"
#include "ToolCommand.h"

#include <QCoreApplication>
#include <QDir>

using namespace Qt::StringLiterals;

namespace {

// ScheduleUsage answers this text for --help; a malformed command line also gets it on standard
// error.
const QString Usage =
    u"usage: garner-tool [--home DIR] schedule add RULE_OR_CATEGORY --on 'CALENDAR' [--export FILE|ADDRESS] [--crontab]\n"
    "       garner-tool [--home DIR] schedule list\n"
    "       garner-tool [--home DIR] schedule remove ID\n"
    "add: runs the rule (its id) or the category (its id or name) of this program folder whenever the\n"
    "  systemd calendar expression CALENDAR elapses ('*-*-* 02:30', 'Mon..Fri 02:30', '*-*-* 00/6:00'),\n"
    "  through ~/.config/systemd/user/garner-<id>.timer and .service, enabled with systemctl --user.\n"
    "  Each run's JSON line is appended to <program folder>/schedules/garner-<id>.jsonl, its log to .log.\n"
    "  Where no user systemd runs, add says so and prints the crontab line; --crontab writes it into\n"
    "  your crontab. An expression systemd-analyze refuses is refused with its message (status 2).\n"
    "list: one JSON line per schedule of this program folder: its id, what it runs, the expression,\n"
    "  the next run, the export, how it is run (\"systemd\", \"crontab\" or \"inactive\") and the last\n"
    "  run's JSON line.\n"
    "remove: disables the timer (or takes out the crontab line) and deletes the unit files."_s;

// The resolved thing a schedule runs: Category is true when the tree node is not a rule.
struct TTarget
{
    QString Id;
    QString Name;
    bool Category = false;
};

// A rule by its id; a category by its id or its name (which must be unique: the run names it).
std::optional<TTarget> ResolveTarget(const QString &text, QString &error)
{
    // The tree is read from MainData.ini in the program folder, and an incomplete load refuses
    // rather than resolving against part of the tree.
    TRuleTree tree;
    const TRuleTree::TLoadResult loaded = tree.LoadFromFile(ProgramFile(u"MainData.ini"_s));
    if (!loaded.Complete) {
        error = u"the rule tree cannot be read: %1"_s.arg(loaded.Error);
        return std::nullopt;
    }
    int node = tree.IndexOfId(text.trimmed());
    QList<int> named;
    // named collects the non-rule nodes that bear the name of the id-matched node, or else the
    // given text. If "News" matches no id and exactly one category is named News, that category is
    // chosen. If two categories are named News, node stays negative and "no rule or category" is
    // reported.
    for (int i = 0; i < tree.Count(); ++i)
        if (!tree.At(i).IsRule() && tree.At(i).Name == (node >= 0 ? tree.At(node).Name : text.trimmed()))
            named.append(i);
    if (node < 0 && named.size() == 1)
        node = named.first();
    if (node < 0) {
        error = u"no rule or category is %1"_s.arg(text);
        return std::nullopt;
    }
    const TRuleTreeItem &item = tree.At(node);
    // Reached with more than one name only for a category found by its id whose name other
    // categories share; a rule found by id passes whatever named holds.
    if (!item.IsRule() && named.size() > 1) {
        error = u"%1 categories are named %2; a scheduled run names its category"_s.arg(named.size()).arg(item.Name);
        return std::nullopt;
    }
    return TTarget{TrimText(item.ID), item.Name, !item.IsRule()};
}

int Add(const QStringList &args)
{
    QString targetText, calendar, exportText;
    bool crontab = false;
    // An unknown option, a second target, or --on or --export with no value after it gives the
    // usage text and status 2.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == u"--on"_s && hasValue)
            calendar = args[++i];
        else if (args[i] == u"--export"_s && hasValue)
            exportText = args[++i];
        else if (args[i] == u"--crontab"_s)
            crontab = true;
        else if (!args[i].startsWith(u"--"_s) && targetText.isEmpty())
            targetText = args[i];
        else {
            ToolErr(Usage);
            return 2;
        }
    }
    if (targetText.isEmpty() || calendar.isEmpty()) {
        ToolErr(Usage);
        return 2;
    }
    QString error;
    const std::optional<TTarget> target = ResolveTarget(targetText, error);
    // ScheduleExport is called only once the target resolved, so on failure error holds whichever
    // message came first, and one check covers both.
    const std::optional<QString> exported = target ? ScheduleExport(exportText, error) : std::nullopt;
    if (!exported) {
        ToolErr(u"garner-tool schedule: "_s + error);
        return 2;
    }
    TSchedule schedule;
    // An absolute folder makes the scheduled run use this program folder whatever directory the
    // scheduler starts it in.
    schedule.Home = QDir(ProgramFolder()).absolutePath();
    // The schedule records this executable's path as the program the scheduled run calls.
    schedule.Tool = QCoreApplication::applicationFilePath();
    schedule.TargetId = target->Id;
    schedule.TargetName = target->Name;
    schedule.Category = target->Category;
    schedule.Calendar = calendar.trimmed();
    schedule.Export = *exported;
    const TScheduleAdd added = AddSchedule(schedule, crontab);
    switch (added.Outcome) {
    case TScheduleAdd::Refused:
        ToolErr(u"garner-tool schedule: "_s + added.Message);
        return 2;
    // The crontab line goes to standard output and the messages to standard error, so the line can
    // be captured on its own; the status is 1.
    case TScheduleAdd::NeedsCrontab:
        ToolErr(u"garner-tool schedule: "_s + added.Message);
        ToolErr(u"garner-tool schedule: the same run from cron would be this line; give --crontab to add it "
                "to your crontab (nothing was written):"_s);
        ToolOut(added.CrontabLine);
        return 1;
    case TScheduleAdd::Failed:
        ToolErr(u"garner-tool schedule: "_s + added.Message + u"; nothing was written"_s);
        return 1;
    case TScheduleAdd::Added:
        break;
    }
    // An empty next elapse is shown as "never"; the last part is the timer file's path, or
    // "crontab".
    ToolOut(u"schedule %1: %2 %3 on %4, next run %5 (%6)"_s.arg(
        schedule.Id, schedule.Category ? u"category"_s : u"rule"_s, schedule.TargetName, added.Normalized,
        added.NextElapse.isEmpty() ? u"never"_s : added.NextElapse,
        added.BySystemd ? QDir(TScheduleStore().UnitFolder()).filePath(schedule.UnitName() + u".timer"_s) : u"crontab"_s));
    return 0;
}

// systemd counts only when the user manager runs and the timer is enabled; otherwise the crontab
// text is searched for the unit name, and "inactive" is answered when neither runs it.
QString HowRun(const TSchedule &schedule, bool systemd, const QString &crontab)
{
    if (systemd && ScheduleTimerEnabled(schedule))
        return u"systemd"_s;
    return CrontabRuns(crontab, schedule.UnitName()) ? u"crontab"_s : u"inactive"_s;
}

int List()
{
    QString why;
    const bool systemd = UserManagerRunning(why);
    // The crontab is read once and shared by every schedule listed.
    const QString crontab = CurrentCrontab();
    for (const TSchedule &schedule : TScheduleStore().List(ProgramFolder())) {
        const TCalendarCheck check = CheckCalendar(schedule.Calendar);
        const QString last = LastRunLine(schedule);
        // Text values go through RuleJson::Quoted; an empty next run or export becomes JSON null.
        const auto text = RuleJson::Quoted;
        const QStringList fields = {
            u"\"id\": "_s + text(schedule.Id),
            u"\"target\": "_s + text(schedule.TargetId),
            u"\"name\": "_s + text(schedule.TargetName),
            u"\"category\": "_s + (schedule.Category ? u"true"_s : u"false"_s),
            u"\"on\": "_s + text(schedule.Calendar),
            u"\"next\": "_s + (check.NextElapse.isEmpty() ? u"null"_s : text(check.NextElapse)),
            u"\"export\": "_s + (schedule.Export.isEmpty() ? u"null"_s : text(schedule.Export)),
            u"\"run_by\": "_s + text(HowRun(schedule, systemd, crontab)),
            // The service appends the run's JSON line: it goes on as the object it is.
            u"\"last_run\": "_s + (last.isEmpty() ? u"null"_s : last),
        };
        // One object per line; a folder with no schedules prints nothing and still answers 0.
        ToolOut(u'{' + fields.join(u", "_s) + u'}');
    }
    return 0;
}

int Remove(const QStringList &args)
{
    if (args.size() != 1) {
        ToolErr(Usage);
        return 2;
    }
    // Looked up before removal, so the target's name can still be printed; an unknown id leaves
    // empty parentheses.
    const std::optional<TSchedule> schedule = TScheduleStore().Find(args.first());
    QString error;
    if (!RemoveSchedule(args.first(), error)) {
        ToolErr(u"garner-tool schedule: "_s + error);
        return 1;
    }
    ToolOut(u"removed schedule %1 (%2)"_s.arg(args.first(), schedule ? schedule->TargetName : QString()));
    return 0;
}

} // namespace

QString ScheduleUsage()
{
    return Usage;
}

int ScheduleCommand(const QStringList &args)
{
    // value(0) answers an empty string when there are no arguments, which falls through to the
    // usage text and status 2.
    const QString verb = args.value(0);
    const QStringList rest = args.mid(1);
    if (verb == u"add"_s)
        return Add(rest);
    // list takes no further arguments; any extra argument gives the usage text.
    if (verb == u"list"_s && rest.isEmpty())
        return List();
    if (verb == u"remove"_s)
        return Remove(rest);
    ToolErr(Usage);
    return 2;
}

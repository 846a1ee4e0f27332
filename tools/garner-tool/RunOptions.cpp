/*
 * Reads the "garner-tool run" arguments into TRunOptions in one pass, throwing ERunUsage at the
 * first bad value. Once the loop is done, it checks the options against one another and settles
 * the export format. While reading, it collects in PassOn the arguments that shape a single rule's
 * run, so that a process running one rule can be given them. ExportFileFor later works out each
 * rule's own export target from the parsed options. RunUsage returns the help text for the same
 * options as a fixed string that is not checked against the parsing.
 */
#include "RunOptions.h"

#include "DatabaseAddress.h"
#include "ProxySetting.h"
#include "ResultExport.h"
#include "RunLimit.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Takes any finite decimal, and zeroAllowed decides whether 0 passes. For example, "2.5" gives
// 2.5, while "-1", "abc" and the empty text throw. "0" throws for --timeout but is accepted for
// --login-confirm and --wait-lock.
double Seconds(const QString &option, const QString &text, bool zeroAllowed)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0 || (!zeroAllowed && value == 0))
        throw ERunUsage(u"%1 needs a %2 number of seconds, not '%3'"_s.arg(option, zeroAllowed ? u"non-negative"_s : u"positive"_s, text));
    return value;
}

bool IsDigits(const QString &text)
{
    // Only ASCII digits count, so a sign, a space or a decimal point is refused. Empty text is
    // refused as well.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

int Jobs(const QString &text)
{
    // At most three digits are converted, which keeps the number small; longer text becomes 0 and
    // is refused just below. For example, "8" gives 8 and "064" gives 64, while "0", "65" and
    // "1000" throw because MaxJobs is 64.
    const int jobs = IsDigits(text) && text.size() <= 3 ? text.toInt() : 0;
    if (jobs < 1 || jobs > MaxJobs)
        throw ERunUsage(u"--jobs needs a whole number from 1 to %1, not '%2'"_s.arg(MaxJobs).arg(text));
    return jobs;
}

// I/N, both whole numbers, 0 <= I < N: the shard a scheduler's job index names. "auto/N"
// takes I from JOB_COMPLETION_INDEX, which an Indexed Job of Kubernetes gives each pod.
void ReadShard(const QString &text, TRunOptions &options)
{
    // With "auto/3" and JOB_COMPLETION_INDEX set to " 1 ", the index is trimmed and put in place,
    // giving "1/3", which is then checked like any other I/N.
    QStringList parts = text.split(u'/');
    if (parts.size() == 2 && parts.at(0) == u"auto"_s) {
        const QString index = qEnvironmentVariable("JOB_COMPLETION_INDEX").trimmed();
        if (!IsDigits(index))
            throw ERunUsage(u"--shard auto/N takes the shard from JOB_COMPLETION_INDEX, which is %1"_s.arg(
                index.isEmpty() ? u"not set"_s : u"'"_s + index + u"'"_s));
        parts[0] = index;
    }
    bool indexOk = false;
    bool countOk = false;
    // Both parts must be plain digits. toInt can still fail on overflow, which leaves its ok flag
    // false and leads to the throw below.
    if (parts.size() == 2 && IsDigits(parts.at(0)) && IsDigits(parts.at(1))) {
        options.ShardIndex = parts.at(0).toInt(&indexOk);
        options.ShardCount = parts.at(1).toInt(&countOk);
    }
    // "0/1" and "2/3" pass. "3/3", "1/0", "-1/2" and "1/2/3" all throw.
    if (!indexOk || !countOk || options.ShardCount < 1 || options.ShardIndex >= options.ShardCount)
        throw ERunUsage(u"--shard needs I/N, whole numbers with 0 <= I < N (the first shard is 0/N), not '%1'"_s.arg(text));
}

// The options and the rule ids that choose which rules run and where their exports go; the
// rest is handed on to a process that runs one of the rules.
bool ChoosesRules(const QString &arg)
{
    static const QStringList choosing = {u"--category"_s, u"--jobs"_s, u"--shard"_s, u"--export"_s};
    // Checks only the argument word itself. Every word not starting with '-', and a lone "-", is a
    // rule id, so rule ids never reach PassOn.
    return choosing.contains(arg) || !arg.startsWith(u"-"_s) || arg.size() == 1;
}

} // namespace

const QStringList &ExportFormats()
{
    // Its order is the order used in the error messages that list the formats.
    static const QStringList formats = {u"xlsx"_s, u"csv"_s, u"txt"_s, u"jsonl"_s, u"sqlite"_s};
    return formats;
}

QString FormatOfFile(const QString &file)
{
    // The suffix is compared lower-cased, so "OUT.CSV" gives "csv". "out.tar.gz" gives empty,
    // because its last suffix is "gz", and a name with no extension also gives empty.
    const QString suffix = QFileInfo(file).suffix().toLower();
    return ExportFormats().contains(suffix) ? suffix : QString();
}

TRunOptions ParseRunOptions(const QStringList &arguments)
{
    TRunOptions options;
    // A repeated option keeps its last value, but every occurrence of it is added to PassOn.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        const qsizetype first = i;
        // value() moves i past the value it returns, so the next pass of the loop skips that
        // value. first remembers where the option began, so that PassOn can take the option
        // together with its value.
        auto value = [&]() -> QString {
            // An option that needs a value but is the last argument throws instead of reading past
            // the end.
            if (i + 1 >= arguments.size())
                throw ERunUsage(u"%1 needs a value"_s.arg(arg));
            return arguments.at(++i);
        };
        if (arg == u"--clear"_s) {
            options.Clear = true;
        } else if (arg == u"--associated"_s) {
            options.Associated = true;
        } else if (arg == u"--keyword"_s) {
            options.HasKeyword = true;
            options.Keyword = value();
        } else if (arg == u"--wait"_s) {
            options.HasWait = true;
            options.Wait = value();
            // Whole seconds only: "1.5" and " 3" are refused, unlike the decimal seconds Seconds
            // accepts.
            if (!IsDigits(options.Wait))
                throw ERunUsage(u"--wait needs whole seconds (digits only), not '%1'"_s.arg(options.Wait));
        } else if (arg == u"--login-confirm"_s) {
            options.LoginConfirmSeconds = Seconds(arg, value(), true);
        } else if (arg == u"--timeout"_s) {
            options.TimeoutSeconds = Seconds(arg, value(), false);
        } else if (arg == u"--export"_s) {
            options.ExportFile = value();
        } else if (arg == u"--format"_s) {
            // The name is lower-cased before it is checked, so "CSV" is kept as "csv".
            options.Format = value().toLower();
            if (!ExportFormats().contains(options.Format))
                throw ERunUsage(u"--format must be one of %1, not '%2'"_s.arg(ExportFormats().join(u", "_s), options.Format));
        } else if (arg == u"--log"_s) {
            options.LogFile = value();
        } else if (arg == u"--only-new"_s) {
            options.OnlyNew = true;
        } else if (arg == u"--resume"_s) {
            options.Resume = true;
        } else if (arg == u"--proxy"_s) {
            options.Proxy = value();
            QString error;
            // An address made only of spaces is refused even if ParseProxyAddress accepts it. When
            // the parser gave no message, a fixed one is used instead.
            if (!ParseProxyAddress(options.Proxy, error) || options.Proxy.trimmed().isEmpty())
                throw ERunUsage(u"--proxy: "_s + (error.isEmpty() ? u"the proxy address is empty"_s : error));
        } else if (arg == u"--user-agent"_s) {
            options.HasUserAgent = true;
            options.UserAgent = value();
            if (const QString problem = UserAgentProblem(options.UserAgent); !problem.isEmpty())
                throw ERunUsage(u"--user-agent: "_s + problem);
        } else if (arg == u"--max-pages"_s || arg == u"--max-records"_s || arg == u"--wait-for-max"_s) {
            const QString limit = value();
            // Blank text is refused here even if ReadRunLimit calls it valid. The limit is stored
            // as trimmed text rather than as a number, and the nested conditional picks which of
            // the three fields receives it.
            if (!ReadRunLimit(limit).Valid || limit.trimmed().isEmpty())
                throw ERunUsage(u"%1 needs a positive whole number, not '%2'"_s.arg(arg, limit));
            (arg == u"--max-pages"_s ? options.MaxPages
                 : arg == u"--max-records"_s ? options.MaxRecords
                                             : options.WaitForMax) = limit.trimmed();
        } else if (arg == u"--empty-retries"_s) {
            const QString rounds = value();
            bool ok = false;
            options.EmptyRetries = rounds.toInt(&ok);
            // IsDigits refuses "-1" and "+3", which toInt would accept. The ok flag catches a
            // string of digits too long for an int. "0" is accepted and means retry without end.
            if (!IsDigits(rounds) || !ok)
                throw ERunUsage(u"--empty-retries needs a whole number (0: retry without end), not '%1'"_s.arg(rounds));
        } else if (arg == u"--wait-lock"_s) {
            options.WaitLockSeconds = Seconds(arg, value(), true);
        } else if (arg == u"--on-damaged"_s) {
            const QString choice = value();
            if (choice != u"stop"_s && choice != u"start-empty"_s)
                throw ERunUsage(u"--on-damaged must be stop or start-empty, not '%1'"_s.arg(choice));
            // Only the two choices pass. "stop" leaves the default of false in place.
            options.StartEmptyOnDamage = choice == u"start-empty"_s;
        } else if (arg == u"--category"_s) {
            options.Category = value();
        } else if (arg == u"--jobs"_s) {
            options.Jobs = Jobs(value());
        } else if (arg == u"--shard"_s) {
            ReadShard(value(), options);
        } else if (arg.startsWith(u"-"_s) && arg.size() > 1) {
            throw ERunUsage(u"unknown option %1"_s.arg(arg));
        } else {
            // Ids are stored trimmed, so " 12 " and "12" name the same rule.
            options.RuleIds.append(arg.trimmed());
        }
        // For "--keyword x", first points at "--keyword" and i at "x", so both are appended
        // together; for "--jobs 4", both are left out.
        if (!ChoosesRules(arg))
            options.PassOn.append(arguments.mid(first, i - first + 1));
    }
    // These checks run only after the loop, so they see the last value of every option whatever
    // order the options came in.
    if (options.RuleIds.isEmpty() && options.Category.isEmpty())
        throw ERunUsage(u"name at least one RULE_ID or --category NAME"_s);
    if (options.Resume && options.Clear)
        throw ERunUsage(u"--resume goes on with the saved results; it cannot go with --clear"_s);
    // A --format given with no --export is refused before the export file is looked at.
    if (!options.Format.isEmpty() && options.ExportFile.isEmpty())
        throw ERunUsage(u"--format goes with --export FILE"_s);
    // A database address takes DatabaseFormat as its format, and its parse error is turned into a
    // usage error so that it exits as a wrong command line.
    if (IsDatabaseAddress(options.ExportFile)) {
        if (!options.Format.isEmpty())
            throw ERunUsage(u"--format goes with an export file, not with a database address"_s);
        try {
            ParseDatabaseAddress(options.ExportFile);
        } catch (const TExportError &error) {
            throw ERunUsage(u"--export: "_s + error.Message());
        }
        options.Format = DatabaseFormat;
    } else if (!options.ExportFile.isEmpty() && options.Format.isEmpty()) {
        options.Format = FormatOfFile(options.ExportFile);
        if (options.Format.isEmpty())
            throw ERunUsage(u"the export file's extension names no format; give --format %1"_s.arg(ExportFormats().join(u'|')));
    }
    return options;
}

QString ExportFileFor(const TRunOptions &options, const QString &ruleId, bool severalRules)
{
    // With no export, or with a single rule, the target is used as given.
    if (options.ExportFile.isEmpty() || !severalRules)
        return options.ExportFile;
    // Rules have columns of their own: each gets a table of its own, named as a file would be.
    if (options.Format == DatabaseFormat) {
        // A table "out" for rule "7" becomes "out-7", shown again as an address.
        TDatabaseAddress address = ParseDatabaseAddress(options.ExportFile);
        address.Table += u'-' + ruleId;
        return address.Shown();
    }
    // "/tmp/out.csv" for rule "12" gives "out-12.csv" in /tmp. "report" with no extension gives
    // "report-12", and "out.tar.gz" gives "out.tar-12.gz", since only the last suffix moves.
    const QFileInfo file(options.ExportFile);
    const QString suffix = file.suffix();
    const QString base = suffix.isEmpty() ? file.fileName() : file.fileName().chopped(suffix.size() + 1);
    const QString name = base + u'-' + ruleId + (suffix.isEmpty() ? QString() : u'.' + suffix);
    return file.dir().filePath(name);
}

QString RunUsage()
{
    return u"usage: garner-tool [--home DIR] run RULE_ID... [options]\n"
           "       garner-tool [--home DIR] run --category NAME [options]\n"
           "Runs each rule in the run window, without a person and, when no display is set, without a\n"
           "display: loads the rule, presses \"开始\", waits for the run's end and saves its results.\n"
           "  --category NAME         every rule under that category, in tree order (rules whose start\n"
           "                          address holds {VALUE} only run as associated rules and are left out)\n"
           "  --clear                 empty the rule's saved results first\n"
           "  --keyword TEXT          what the keyword box holds\n"
           "  --wait SECONDS          what the waiting-time box holds\n"
           "  --associated            then get the associated values, when the rule has associated fields\n"
           "  --login-confirm SECONDS press \"已登录\" this long after the login button was clicked (5)\n"
           "  --timeout SECONDS       stop the run as the stop button does after this long\n"
           "  --export FILE           export the results (all visible columns); with several rules the\n"
           "                          rule id goes before the extension: FILE-<id>.csv\n"
           "  --export postgresql://USER@HOST[:PORT]/DB?table=NAME   (or mysql://…) write the results into\n"
           "                          that table, made when missing, in one transaction; rules with a\n"
           "                          duplicate key upsert on it; with several rules: table NAME-<id>.\n"
           "                          The password comes from ~/.pgpass, PGPASSWORD, ~/.my.cnf, MYSQL_PWD\n"
           "                          or the one saved in the window's export dialog, never the address\n"
           "  --format F              xlsx, csv, txt, jsonl or sqlite (default: the file's extension)\n"
           "  --log FILE              append the run log to FILE (default: standard error)\n"
           "  --only-new              drop records already in the saved results; stop paging after a\n"
           "                          page without a new one (as the rule option \"只采集新记录\")\n"
           "  --resume                go on from the page after the last one whose records were all\n"
           "                          saved (rules paged by a link or a button, after a stop or crash)\n"
           "  --proxy URL             http://host:port or socks5://host:port instead of the rule's proxy\n"
           "  --user-agent TEXT       the browser's user agent instead of the rule's\n"
           "  --max-pages N           end the run cleanly after N pages (over the rule's own limit)\n"
           "  --max-records N         end the run cleanly after N records kept (over the rule's own limit)\n"
           "  --wait-for-max SECONDS  how long a rule's \"等待出现\" may wait for its text (the rule's\n"
           "                          bound, else 10); the waiting time is then not waited\n"
           "  --empty-retries N       end the run (\"empty\", status 6) when N page passes in a row yield\n"
           "                          no record (3; 0 retries without end, as the window does); a page\n"
           "                          without the first-record marker yields none (\"marker-missing\")\n"
           "  --wait-lock SECONDS     wait this long for another run of the same rule to end (0: refuse at\n"
           "                          once, status 9)\n"
           "  --on-damaged stop|start-empty  a data.dat that cannot be read: end before the run with\n"
           "                          status 1 (stop, the default; \"garner-tool results --salvage RULE_ID\"\n"
           "                          copies its readable rows into a fresh one), or keep it aside as\n"
           "                          data.dat.damaged-<time> and start empty (\"damaged\" names it)\n"
           "  --jobs N                run up to N rules side by side (1 to 64), each in a process of its\n"
           "                          own with its own browser; the JSON lines come as the runs end\n"
           "  --shard I/N             run only the rules at positions I, I+N, I+2N, ... of the selection\n"
           "                          (counted from 0: the shards of N jobs are 0/N to N-1/N); with --shard\n"
           "                          every export is named per rule: FILE-<id>.csv; auto/N takes I from\n"
           "                          JOB_COMPLETION_INDEX (the pod's index in an Indexed Job)\n"
           "Prints one JSON line per rule; \"peak_mb\" is the most memory the run's process and the\n"
           "browser processes it started held at once (MiB, proportional set size, sampled every 0.5 s);\n"
           "\"evidence\" lists the screenshot and page source saved when a run failed.\n"
           "An export that failed makes the status 1 (the results stay saved): \"export\" is \"failed\"\n"
           "and \"export_error\" says why.\n"
           "Exit status: 0 every run ended normally, 1 another failure, 2 a wrong command line or an\n"
           "unknown rule, 3 the watchdog ended a run, 4 --timeout ended a run, 5 a login that cannot go\n"
           "on, 6 pages yielded nothing or lacked the first-record marker (--empty-retries, ended\n"
           "\"empty\" or \"marker-missing\"), 7 the run could not get a page (ended \"load-failed\",\n"
           "\"load-timeout\", \"same-page\", \"page-unresponsive\", \"renderer-gone\": the page's process\n"
           "ended twice, or \"proxy\": the proxy refused; results saved), 8 records collected did not all\n"
           "reach data.dat (\"not-saved\": full disk, read-only folder; \"saved\" counts those that did,\n"
           "the export has them all), 9 another run of the rule holds its results (\"locked\", nothing\n"
           "run), 130 stopped by SIGINT, SIGTERM or SIGHUP (results saved). A limit reached\n"
           "(\"max-pages\", \"max-records\"), paging that no longer changes the page (\"unchanged\") and a\n"
           "page without a new record under --only-new (\"no-new\") are normal ends. \"new\" counts the\n"
           "records that were new in a run collecting only new ones.\n"
           "With several runs, the worst of their statuses, from the worst: 130, 1, 8, 2, 5, 9, 7, 6, 4, 3, 0.\n"_s;
}

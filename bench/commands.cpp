// links: garner_common
// The speed a user feels, measured as a user runs the commands: whole processes, start-up
// included, Garner and its reference taking turns on the same machine, so that a busy moment
// of a shared machine falls on both. Each figure is the best of the rounds (the median beside
// it), by wall-clock time; the processor time of the process is shown too.
//   - garner-tool script run on the CPU-bound unit (script_cpu.pas) against the same program in
//     Debian's CPython (script_cpu.py);
//   - garner-tool --help and garner-tool rules list: start-up alone;
//   - garner-tool extract on the page of garner-bench-extract (extract_rule.json) against
//     extract_page.py doing the same cut and cleaning with str.find, both writing the kept records
//     as CSV, which must be the same; and the same extraction on ten times the records.
// Usage: garner-bench-commands [--before BIN_DIR] [--rounds N] [--records N]
// BIN_DIR holds an older garner-tool, timed in the same turns, so that a change is measured
// before and after in one run. garner-tool is taken from this program's own folder.
#include "ExtractPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

// The reference is Debian's CPython, whatever else the path holds.
const QString PythonProgram = u"/usr/bin/python3"_s;

struct TProcessRun
{
    bool Ok = false;
    double Wall = 0;
    double Cpu = 0;
    QByteArray Out;
};

// Runs a program with its standard output in a file and its standard error discarded, as a
// shell would start it; the wall-clock time spans spawning to reaping.
TProcessRun RunProcess(const QString &program, const QStringList &args, const QString &outFile)
{
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString &arg : args)
        words.push_back(arg.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const QByteArray outPath = QFile::encodeName(outFile);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    TProcessRun run;
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.Wall = clock.nsecsElapsed() / 1e9;
    run.Cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
              + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    QFile out(outFile);
    if (out.open(QIODevice::ReadOnly))
        run.Out = out.readAll();
    return run;
}

// The figures of one side of a comparison over the rounds.
struct TSide
{
    std::vector<double> Walls;
    std::vector<double> Cpus;
    bool Failed = false;

    void Add(const TProcessRun &run)
    {
        Failed = Failed || !run.Ok;
        Walls.push_back(run.Wall);
        Cpus.push_back(run.Cpu);
    }
    static double Best(std::vector<double> v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
    static double Median(std::vector<double> v)
    {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    double Wall() const { return Best(Walls); }
    QString Text() const
    {
        if (Walls.empty())
            return u"-"_s;
        if (Failed)
            return u"FAILED"_s;
        return u"%1 s (median %2, cpu %3)"_s.arg(Wall(), 0, 'f', 3).arg(Median(Walls), 0, 'f', 3).arg(Best(Cpus), 0, 'f', 3);
    }
};

// One command timed for the older garner-tool (when given), this one, and a reference
// (when there is one), in turns.
struct TComparison
{
    const char *Name;
    TSide Before, After, Reference;
};

void Print(const char *format, auto... args)
{
    std::printf(format, args...);
    std::fflush(stdout);
}

QString Ratio(const TSide &side, const TSide &reference)
{
    if (side.Walls.empty() || reference.Walls.empty() || side.Failed || reference.Failed)
        return u"-"_s;
    return u"%1"_s.arg(side.Wall() / reference.Wall(), 0, 'f', 2);
}

void PrintComparison(const TComparison &c, const char *goal)
{
    Print("%s\n", c.Name);
    if (!c.Before.Walls.empty())
        Print("  before:    %s\n", qUtf8Printable(c.Before.Text()));
    Print("  now:       %s\n", qUtf8Printable(c.After.Text()));
    if (!c.Reference.Walls.empty()) {
        Print("  reference: %s\n", qUtf8Printable(c.Reference.Text()));
        if (!c.Before.Walls.empty())
            Print("  time / reference: before %s, now %s   (goal: %s)\n", qUtf8Printable(Ratio(c.Before, c.Reference)),
                  qUtf8Printable(Ratio(c.After, c.Reference)), goal);
        else
            Print("  time / reference: now %s   (goal: %s)\n", qUtf8Printable(Ratio(c.After, c.Reference)), goal);
    } else {
        Print("  goal: %s\n", goal);
    }
}

// The records of a CSV file in the columns named, in file order; RFC 4180 quoting, a
// byte-order mark skipped.
std::optional<std::vector<QStringList>> CsvRecords(const QByteArray &bytes, const QStringList &columns)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"')
                field += text.at(++i);
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row.append(std::exchange(field, QString()));
        } else if (c == u'\n') {
            if (field.endsWith(u'\r'))
                field.chop(1);
            row.append(std::exchange(field, QString()));
            rows.push_back(std::exchange(row, QStringList()));
        } else {
            field += c;
        }
    }
    if (rows.empty())
        return std::nullopt;
    std::vector<qsizetype> at;
    for (const QString &column : columns) {
        at.push_back(rows.front().indexOf(column));
        if (at.back() < 0)
            return std::nullopt;
    }
    std::vector<QStringList> records;
    for (size_t r = 1; r < rows.size(); ++r) {
        QStringList record;
        for (const qsizetype i : at)
            record.append(rows[r].value(i));
        records.push_back(record);
    }
    return records;
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct TOptions
{
    QString Before;
    int Rounds = 7;
    int Records = 10000;
};

TOptions ParseOptions(const QStringList &args)
{
    TOptions options;
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--before")
            options.Before = QDir(args[i + 1]).filePath(u"garner-tool"_s);
        else if (args[i] == u"--rounds")
            options.Rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--records")
            options.Records = std::max(10, args[i + 1].toInt());
    }
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const TOptions options = ParseOptions(app.arguments().mid(1));
    const QString tool = QDir(QCoreApplication::applicationDirPath()).filePath(u"garner-tool"_s);
    const QDir benchDir(QStringLiteral(GARNER_BENCH_DIR));
    QTemporaryDir work;
    const QString home = work.filePath(u"home"_s);
    QDir().mkpath(home);
    const QString out = work.filePath(u"out.txt"_s);
    std::vector<QString> tools;
    if (!options.Before.isEmpty())
        tools.push_back(options.Before);
    tools.push_back(tool);

    // The program folder: the extraction rule under a category, so that "rules list" has a tree.
    const TProcessRun category = RunProcess(tool, {u"--home"_s, home, u"rules"_s, u"mkdir"_s, u"基准"_s}, out);
    const QString categoryId = QString::fromUtf8(category.Out).trimmed();
    const TProcessRun put = RunProcess(tool, {u"--home"_s, home, u"rules"_s, u"put"_s, u"--parent"_s, categoryId,
                                              benchDir.filePath(u"extract_rule.json"_s)}, out);
    const QString ruleId = QString::fromUtf8(put.Out).trimmed();
    if (!category.Ok || !put.Ok || ruleId.isEmpty()) {
        Print("garner-tool at %s could not set up the program folder\n", qUtf8Printable(tool));
        return 1;
    }
    const QString page = work.filePath(u"page.html"_s);
    const QString largePage = work.filePath(u"page10.html"_s);
    if (!WriteFile(page, Page(options.Records).toUtf8()) || !WriteFile(largePage, Page(10 * options.Records).toUtf8())) {
        Print("the pages could not be written under %s\n", qUtf8Printable(work.path()));
        return 1;
    }
    Print("%d rounds, the sides taking turns; garner-tool: %s%s%s\n\n", options.Rounds, qUtf8Printable(tool),
          options.Before.isEmpty() ? "" : ", before: ", qUtf8Printable(options.Before));

    TComparison script{"garner-tool script run, CPU-bound unit (bench/script_cpu.pas) / python3 bench/script_cpu.py", {}, {}, {}};
    TComparison help{"garner-tool --help", {}, {}, {}};
    TComparison list{"garner-tool rules list", {}, {}, {}};
    TComparison extract{"garner-tool extract, benchmark page / python3 bench/extract_page.py --csv", {}, {}, {}};
    TComparison linear{"garner-tool extract, 10x the records / the page above", {}, {}, {}};
    const QStringList homeArgs{u"--home"_s, home};
    const QStringList columns{u"标题"_s, u"价格"_s, u"链接"_s, u"描述"_s};
    const QString toolCsv = work.filePath(u"garner.csv"_s), pythonCsv = work.filePath(u"python.csv"_s);
    // The records Python keeps, to hold garner-tool's against.
    const TProcessRun pythonExtract =
        RunProcess(PythonProgram, {benchDir.filePath(u"extract_page.py"_s), page, u"--csv"_s, pythonCsv}, out);
    QFile pythonFile(pythonCsv);
    const auto pythonRecords =
        pythonExtract.Ok && pythonFile.open(QIODevice::ReadOnly) ? CsvRecords(pythonFile.readAll(), columns) : std::nullopt;
    QString scriptResult, pythonResult;
    bool sameRecords = true;
    qsizetype keptRecords = 0;
    for (int round = 0; round < options.Rounds; ++round) {
        for (size_t t = 0; t < tools.size(); ++t) {
            const bool before = t + 1 < tools.size();
            TProcessRun run = RunProcess(tools[t], {u"script"_s, u"run"_s, benchDir.filePath(u"script_cpu.pas"_s)}, out);
            (before ? script.Before : script.After).Add(run);
            if (!before)
                scriptResult = QString::fromUtf8(run.Out).trimmed().split(u'\n').last().trimmed();
            (before ? help.Before : help.After).Add(RunProcess(tools[t], {u"--help"_s}, out));
            (before ? list.Before : list.After).Add(RunProcess(tools[t], homeArgs + QStringList{u"rules"_s, u"list"_s}, out));
            run = RunProcess(tools[t], homeArgs + QStringList{u"extract"_s, ruleId, page, u"--out"_s, toolCsv}, out);
            (before ? extract.Before : extract.After).Add(run);
            QFile csv(toolCsv);
            const auto toolRecords = csv.open(QIODevice::ReadOnly) ? CsvRecords(csv.readAll(), columns) : std::nullopt;
            (before ? linear.Before : linear.After)
                .Add(RunProcess(tools[t], homeArgs + QStringList{u"extract"_s, ruleId, largePage, u"--out"_s, toolCsv}, out));
            if (round == 0) {
                sameRecords = sameRecords && toolRecords && pythonRecords && *toolRecords == *pythonRecords;
                if (!before && toolRecords)
                    keptRecords = qsizetype(toolRecords->size());
            }
        }
        TProcessRun python = RunProcess(PythonProgram, {benchDir.filePath(u"script_cpu.py"_s)}, out);
        script.Reference.Add(python);
        pythonResult = QString::fromUtf8(python.Out).trimmed().split(u'\n').first().trimmed();
        extract.Reference.Add(
            RunProcess(PythonProgram, {benchDir.filePath(u"extract_page.py"_s), page, u"--csv"_s, pythonCsv}, out));
    }

    PrintComparison(script, "at most 0.70");
    Print("  same result: %s (%s)\n\n", scriptResult == pythonResult ? "yes" : "NO", qUtf8Printable(scriptResult));
    PrintComparison(help, "under 0.030 s");
    Print("\n");
    PrintComparison(list, "under 0.030 s");
    Print("\n");
    PrintComparison(extract, "at most 0.20, i.e. at least 5x the records per second");
    Print("  kept records identical (the four fields, in order): %s (%lld records)\n",
          sameRecords ? "yes" : "NO", static_cast<long long>(keptRecords));
    if (!extract.Reference.Walls.empty() && !extract.After.Walls.empty())
        Print("  records per second: garner-tool %.0f, python %.0f\n", options.Records / extract.After.Wall(),
              options.Records / extract.Reference.Wall());
    Print("\n");
    // The reference of the larger page is the same program on the benchmark page.
    PrintComparison(linear, "time at most 11x that of the benchmark page");
    if (!linear.Before.Walls.empty())
        Print("  time / benchmark page: before %s, ", qUtf8Printable(Ratio(linear.Before, extract.Before)));
    else
        Print("  ");
    Print("now %s\n", qUtf8Printable(Ratio(linear.After, extract.After)));
    return 0;
}

// links: garner_runcore
// Extraction figures: a page of 10,000 records (about 16 MB of nested markup with a title, a
// price, a link, a description with entities and a script block, every tenth title repeated)
// cut by a rule of four cut fields with duplicate filtering on the title:
//   - the extraction core (split, cut, clean, duplicate keys) against bench/extract_page.py,
//     the same work in Python with str.find, on the same page in the same run;
//   - the records into the result table from a worker thread, one blocking call to the main
//     thread per record, without value processing, by wall-clock time (two threads take turns);
//   - ten times the records, and the pages that must stay linear (one line without a marker,
//     a 5 MB record, an empty start text, records without a marker, a run of ">").
// Usage: garner-bench-extract [RECORDS [PAGE_FILE]]; the page is kept in PAGE_FILE when given, for
// garner-tool extract with bench/extract_rule.json, the same rule. The program runs itself as
// garner-bench-extract RECORDS --linear CASE SIZE to time one linear case in a fresh process.
#include "DataTable.h"
#include "DuplicateKeys.h"
#include "ExtractPage.h"
#include "HtmlToText.h"
#include "MainThreadCall.h"
#include "PelMemoryDataSet.h"
#include "RecordLoop.h"
#include "RecordWriter.h"
#include "ResultColumns.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<TPelMemoryDataSet> Rule()
{
    auto fields = std::make_unique<TPelMemoryDataSet>();
    for (const QString &name : {u"NAME"_s, u"TYPE"_s, u"LYSTYLE"_s, u"TCSTYLE"_s, u"VALUE"_s, u"PRORESULT"_s, u"FTREP"_s,
                                u"NOVISIBLE"_s, u"GLVALUE_ID"_s, u"ID"_s})
        fields->Fields()->Add(name, TMFieldType::mftString);
    const QString cuts[][3] = {{u"标题"_s, u"<h3 class=\"t\">"_s, u"</h3>"_s},
                               {u"价格"_s, u"<span class=\"p\">"_s, u"</span>"_s},
                               {u"链接"_s, u"<a class=\"link\" href=\""_s, u"\""_s},
                               {u"描述"_s, u"<div class=\"d\">"_s, u"</div>"_s}};
    int id = 1;
    for (const auto &cut : cuts) {
        fields->Append();
        fields->S(u"ID"_s, QString::number(id));
        fields->S(u"NAME"_s, cut[0]);
        fields->S(u"TYPE"_s, u"1-文本"_s);
        fields->S(u"LYSTYLE"_s, u"1-网页"_s);
        fields->S(u"TCSTYLE"_s, u"1-前后字符截取"_s);
        fields->S(u"VALUE"_s, u"{#start#}"_s + cut[1] + u"{#@#}{#end#}"_s + cut[2] + u"{#@#}"_s);
        fields->S(u"FTREP"_s, id == 1 ? u"1"_s : u"0"_s);
        ++id;
    }
    fields->First();
    return fields;
}

// Processor time of the whole process: the machines these figures come from are shared, so
// the time the program waited for a processor is left out (the Python script does the same).
double CpuNow()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double Seconds(const std::function<void()> &work, int runs = 3)
{
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        const double began = CpuNow();
        work();
        best = std::min(best, CpuNow() - began);
    }
    return best;
}

struct TCoreResult
{
    int Taken = 0;
    int Dropped = 0;
    QByteArray Digest;
};

// Split, cut, clean and duplicate keys, as the worker does them on its own thread.
TCoreResult ExtractCore(const QString &page, const QString &marker, const TFieldRules &rules)
{
    TCoreResult result;
    TDuplicateKeys keys;
    QCryptographicHash digest(QCryptographicHash::Md5);
    TRecordLoop loop(page, marker, rules);
    TCutRecord record;
    bool first = true;
    while (loop.Next(record)) {
        ++result.Taken;
        QString key;
        AppendKeyPart(key, record.Values.value(0).Value);
        if (!keys.Add(key)) {
            ++result.Dropped;
            continue;
        }
        // The digest of the kept values, a line per record and a tab between values, taken
        // value by value: joining them first would copy a record of many megabytes twice more
        // and make the figures measure the check rather than the extraction.
        for (int i = 0; i < record.Values.size(); ++i) {
            if (i > 0)
                digest.addData("\t");
            else if (!first)
                digest.addData("\n");
            digest.addData(record.Values.at(i).Value.toUtf8());
        }
        first = false;
    }
    result.Digest = digest.result().toHex();
    return result;
}

class TPassThrough : public TValueProcessor
{
public:
    QString ProcessValue(const TFieldRule &, const QString &value) override { return value; }
    void RunCode(const TFieldRule &) override {}
};

struct TTableFigures
{
    int Rows = 0;
    double Wall = 0;    // the whole road: cutting on the worker, the calls, the writes
    double Cpu = 0;     // processor time of both threads, a thread's waiting for the other included
    double InCalls = 0; // the worker's time inside its calls: the hand-offs and the writes
};

double WallNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs work on a thread of its own while the main thread runs its event loop, as in a run.
void RunOnWorker(const std::function<void()> &work)
{
    std::unique_ptr<QThread> worker(QThread::create(work));
    QObject::connect(worker.get(), &QThread::finished, QCoreApplication::instance(), &QCoreApplication::quit);
    worker->start();
    QCoreApplication::exec();
    worker->wait();
}

// The worker's road into the result table: records cut on a thread of their own, each handed
// to the main thread in one blocking call that writes it, by the run window's own means.
TTableFigures IntoTable(const QString &page, TPelMemoryDataSet &fields, const TFieldRules &rules)
{
    TDataTable table;
    table.setObjectName(u"cdsMemo"_s);
    for (const TDataColumn &column : BuildResultLayout(fields).Columns)
        table.AddColumn(column);
    table.CreateDataSet();
    TPassThrough processor;
    TRecordWriter writer(table, processor);
    TFieldRules noFilter = rules;
    for (TFieldRule &field : noFilter.Fields)
        field.InKey = false;
    writer.BeginPagePass(noFilter);
    const TRecordStamps stamps{QString(), PageStamp(1, u"http://shop.example.com/list"_s)};
    QObject receiver;
    TMainThreadCall mainCall(&receiver);
    TTableFigures figures;
    const double wallBegan = WallNow();
    const double cpuBegan = CpuNow();
    RunOnWorker([&] {
        TRecordLoop loop(page, Marker, noFilter);
        TCutRecord record;
        while (loop.Next(record)) {
            const double callBegan = WallNow();
            mainCall.Run([&] { writer.Write(record, stamps); });
            figures.InCalls += WallNow() - callBegan;
        }
    });
    figures.Wall = WallNow() - wallBegan;
    figures.Cpu = CpuNow() - cpuBegan;
    figures.Rows = table.RecordCount();
    return figures;
}

// The hand-off alone: a worker's empty blocking calls to the main thread, back to back.
double EmptyCallMicroseconds(int calls)
{
    QObject receiver;
    TMainThreadCall mainCall(&receiver);
    double seconds = 0;
    RunOnWorker([&] {
        const double began = WallNow();
        for (int i = 0; i < calls; ++i)
            mainCall.Run([] {});
        seconds = WallNow() - began;
    });
    return seconds / calls * 1e6;
}

void Print(const char *format, auto... values)
{
    std::printf(format, values...);
    std::fflush(stdout);
}

TFieldRules OneCut(const QString &start, const QString &end)
{
    TFieldRules rules;
    TFieldRule field;
    field.Kind = TFieldKind::Cut;
    field.Id = u"1"_s;
    field.OwnColumn = field.WriteColumn = field.KeyColumn = u"F1"_s;
    field.Cut = TCutBounds{start, end};
    rules.Fields.append(field);
    rules.HasCutOrPattern = true;
    return rules;
}

// A page that must cost time in proportion to its size, at a small and a large size.
struct TLinearCase
{
    const char *Name;
    std::function<QString(int)> Page;
    int Small;
    int Large;
    QString Marker;
    TFieldRules Rules;
};

std::vector<TLinearCase> LinearCases(int records, const TFieldRules &rules)
{
    const auto line = [](int mbs) { return QString(mbs << 20, u'x'); };
    return {
        {"list page, 10x the records", Page, records, 10 * records, Marker, rules},
        {"records without a marker", Page, records, 10 * records, QString(), rules},
        {"one line without any marker", line, 5, 50, Marker, OneCut(u"<a>"_s, u"</a>"_s)},
        {"empty start text", line, 5, 50, QString(), OneCut(QString(), u"</a>"_s)},
        {"one record of markup, no end text",
         [](int mbs) {
             QString r = u"<a>"_s;
             while (r.size() < (mbs << 20) / 10)
                 r += u"<p class=\"x\">text &amp; more</p>\r\n"_s;
             return r;
         },
         5, 50, QString(), OneCut(u"<a>"_s, u"</a>"_s)},
        {"a run of \">\" before a \"<\" (HtmlToText)",
         [](int mbs) -> QString { return u"<a>"_s + QString((mbs << 20) / 10, u'>') + u"<b>"_s; }, 5, 50, QString(),
         OneCut(u"<a>"_s, u"</a>"_s)},
    };
}

// The seconds of one linear case at its two sizes, each size timed in a process of its own: a
// process that has already freed large buffers hands them out again without the first touch
// of every page, which would favour whichever size came later. The sizes take turns, so that
// a busy moment of the machine falls on both; the best of five processes each, as the other
// figures here take the best of their runs.
std::pair<double, double> LinearSeconds(int records, int index, const TLinearCase &linearCase)
{
    const auto timeOnce = [&](int size) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::number(records), u"--linear"_s, QString::number(index), QString::number(size)});
        child.waitForFinished(-1);
        return child.readAllStandardOutput().trimmed().toDouble();
    };
    std::vector<double> small;
    std::vector<double> large;
    for (int run = 0; run < 5; ++run) {
        small.push_back(timeOnce(linearCase.Small));
        large.push_back(timeOnce(linearCase.Large));
    }
    return {*std::min_element(small.begin(), small.end()), *std::min_element(large.begin(), large.end())};
}

// In the child: one case at one size, timed once.
int MeasureLinearCase(const TLinearCase &linearCase, int size)
{
    const QString page = linearCase.Page(size);
    const double began = CpuNow();
    ExtractCore(page, linearCase.Marker, linearCase.Rules);
    Print("%.6f\n", CpuNow() - began);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int records = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const auto fields = Rule();
    const TFieldRules rules = ReadFieldRules(*fields);
    if (argc == 5 && QByteArrayView(argv[2]) == "--linear")
        return MeasureLinearCase(LinearCases(records, rules).at(size_t(atoi(argv[3]))), atoi(argv[4]));

    const QString page = Page(records);
    const QByteArray bytes = page.toUtf8();
    const double mb = bytes.size() / 1e6;
    QTemporaryDir dir;
    const QString pageFile = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(u"page.html"_s);
    QFile file(pageFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return 1;
    file.close();
    Print("page: %d records, %.1f MB (UTF-8), %.1f MB as UTF-16 text\n", records, mb, page.size() * 2 / 1e6);

    TCoreResult core;
    const double coreSeconds = Seconds([&] { core = ExtractCore(page, Marker, rules); });
    Print("core (split, cut, clean, keys): %d records, %d dropped, %.4f s, %.0f records/s, %.0f MB/s\n", core.Taken,
          core.Dropped, coreSeconds, core.Taken / coreSeconds, mb / coreSeconds);

    QProcess python;
    const QString script = QDir(QStringLiteral(GARNER_BENCH_DIR)).filePath(u"extract_page.py"_s);
    python.start(u"/usr/bin/python3"_s, {script, pageFile});
    python.waitForFinished(-1);
    const QStringList answer = QString::fromUtf8(python.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
    if (answer.size() == 4) {
        const double pySeconds = answer[3].toDouble();
        Print("python str.find:               %s records, %s dropped, %.4f s, %.0f records/s, %.0f MB/s\n",
              qPrintable(answer[0]), qPrintable(answer[1]), pySeconds, answer[0].toInt() / pySeconds, mb / pySeconds);
        Print("core / python: %.1fx records per second; kept values %s\n", pySeconds / coreSeconds,
              answer[2].trimmed().toUtf8() == core.Digest ? "identical (same digest)" : "DIFFER");
    } else {
        Print("python failed: %s\n", python.readAllStandardError().constData());
    }

    std::vector<TTableFigures> tableRuns;
    for (int run = 0; run < 5; ++run)
        tableRuns.push_back(IntoTable(page, *fields, rules));
    std::sort(tableRuns.begin(), tableRuns.end(), [](const auto &a, const auto &b) { return a.Wall < b.Wall; });
    const TTableFigures &table = tableRuns[tableRuns.size() / 2];
    Print("into the result table, one blocking main-thread call per record (the median of %d runs): %d rows\n",
          int(tableRuns.size()), table.Rows);
    Print("  cut, hand-off and write: %.4f s, %.0f records/s (processor time of both threads %.4f s)\n", table.Wall,
          table.Rows / table.Wall, table.Cpu);
    Print("  an empty call alone: %.2f us\n", EmptyCallMicroseconds(100000));
    Print("  hand-off and write alone: %.4f s, %.0f records/s, %.2f us per record\n", table.InCalls,
          table.Rows / table.InCalls, table.InCalls / table.Rows * 1e6);

    Print("linear cost (each size timed once in a process of its own, the best of five processes):\n");
    const std::vector<TLinearCase> cases = LinearCases(records, rules);
    for (int i = 0; i < int(cases.size()); ++i) {
        const TLinearCase &c = cases[size_t(i)];
        const auto [small, large] = LinearSeconds(records, i, c);
        const double smallMb = c.Page(c.Small).toUtf8().size() / 1e6;
        const double largeMb = c.Page(c.Large).toUtf8().size() / 1e6;
        Print("  %-44s %7.1f MB %8.4f s   %7.1f MB %8.4f s   time x%.1f for size x%.1f\n", c.Name, smallMb, small,
              largeMb, large, large / small, largeMb / smallMb);
    }
    return 0;
}

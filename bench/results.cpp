// links: garner_results garner_store
// Result files and exports at the size of a long run: a million rows of ten text columns of
// twenty characters. Prints the time to write the rows through to data.dat (against appending
// them to the table alone), to load data.dat back, and to export CSV, JSON Lines and XLSX,
// with the memory the workbook writer takes above the table.
#include "DataTable.h"
#include "ResultExport.h"
#include "ResultStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// A smaller count (the first argument) serves profiling under valgrind.
int Rows = 1000000;
constexpr int Columns = 10;

QString Value(int row, int column)
{
    // Twenty characters: Chinese, digits and ASCII, different in every cell.
    return u"采集值%1-%2-abcdefgh"_s.arg(row, 7, 10, QChar(u'0')).arg(column).left(20);
}

void BuildColumns(TDataTable &table)
{
    for (int c = 0; c < Columns; ++c)
        table.AddColumn(TDataColumn{u"F%1"_s.arg(c + 1), TColumnType::String, 10000, u"字段%1"_s.arg(c + 1), 150, true});
    table.Open();
}

void Fill(TDataTable &table)
{
    for (int row = 0; row < Rows; ++row) {
        table.Append();
        for (int c = 0; c < Columns; ++c)
            table.SetText(c, Value(row, c));
        table.Post();
    }
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long StatusKiB(const char *field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

// Forgets the peak so that the next one measured is of the next step alone.
void ResetPeak()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void Print(const char *what, double seconds, const QString &extra = {})
{
    std::printf("%-46s %8.2f s %s\n", what, seconds, extra.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        Rows = std::max(1, QByteArray(argv[1]).toInt());
    QTemporaryDir dir(QFileInfo(u"."_s).absoluteFilePath() + u"/garner-bench-results-XXXXXX"_s);
    QElapsedTimer clock;
    double alone = 0;   // cpu of the run's thread to fill the table alone

    {
        TDataTable table;
        BuildColumns(table);
        clock.start();
        const double thread = ThreadCpuSeconds();
        Fill(table);
        alone = ThreadCpuSeconds() - thread;
        Print(qPrintable(u"append %1 rows, table alone"_s.arg(Rows)), clock.nsecsElapsed() / 1e9,
              u"(cpu of the run's thread %1 s)"_s.arg(alone, 0, 'f', 2));
    }
    {
        TDataTable table;
        BuildColumns(table);
        TResultStore store(dir.path());
        store.Open(table);
        clock.start();
        const double cpu = CpuSeconds();
        const double thread = ThreadCpuSeconds();
        Fill(table);
        const double through = ThreadCpuSeconds() - thread;
        Print(qPrintable(u"append %1 rows, written through"_s.arg(Rows)), clock.nsecsElapsed() / 1e9,
              u"(cpu of the run's thread %1 s: +%2 us per row)"_s.arg(through, 0, 'f', 2)
                  .arg((through - alone) * 1e6 / Rows, 0, 'f', 2));
        store.Flush();
        Print("  ... until all committed to data.dat", clock.nsecsElapsed() / 1e9,
              u"(cpu of both threads %1 s)"_s.arg(CpuSeconds() - cpu, 0, 'f', 2));
    }
    std::printf("data.dat: %.0f MB\n", double(QFileInfo(dir.filePath(u"data.dat"_s)).size()) / 1e6);

    TDataTable table;
    BuildColumns(table);
    TResultStore store(dir.path());
    clock.start();
    double cpu = CpuSeconds();
    store.Open(table);
    Print("load data.dat into the table", clock.nsecsElapsed() / 1e9,
          u"(%1 rows, cpu %2 s)"_s.arg(table.RecordCount()).arg(CpuSeconds() - cpu, 0, 'f', 2));

    TExportOptions options;
    options.Columns = VisibleExportColumns(table);
    for (const auto &[format, name] : {std::pair{TExportFormat::Csv, "csv"}, std::pair{TExportFormat::JsonLines, "jsonl"},
                                       std::pair{TExportFormat::Sqlite, "sqlite"}, std::pair{TExportFormat::Xlsx, "xlsx"}}) {
        options.Format = format;
        const QString path = dir.filePath(u"out."_s + QString::fromLatin1(name));
        const long before = StatusKiB("VmRSS:");
        ResetPeak();
        clock.start();
        cpu = CpuSeconds();
        ExportResults(table, options, path);
        const double seconds = clock.nsecsElapsed() / 1e9;
        const long peak = StatusKiB("VmHWM:");
        Print(qPrintable(u"export "_s + QString::fromLatin1(name)), seconds,
              u"(cpu %1 s, %2 MB file, peak memory %3 MB above the table)"_s.arg(CpuSeconds() - cpu, 0, 'f', 2)
                  .arg(double(QFileInfo(path).size()) / 1e6, 0, 'f', 0).arg(double(peak - before) / 1024.0, 0, 'f', 1));
    }
    return 0;
}

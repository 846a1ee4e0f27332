// links: garner_store
// Record store figures: the text form and the stored form of tables of 1,000 to 100,000
// records of fifteen realistic fields, and the result table with a million rows.
#include "DataTable.h"
#include "PelMemoryDataSet.h"

#include <QDir>
#include <QtEndian>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <random>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// Text as pages give it: Chinese and ASCII mixed, some values with line breaks, quotes,
// commas and blanks, lengths from a few to about sixty characters.
QString RealisticValue(std::mt19937 &random)
{
    static const QStringList words = {
        u"新浪新闻"_s, u"采集"_s, u"规则"_s, u"http://www.example.com/list?page=3&id=17"_s, u"价格"_s,
        u"2026-12-13 09:12:44"_s, u"Beijing"_s, u"\"quoted\""_s, u"a, b"_s, u"北京市海淀区"_s,
        u"<div class=\"item\">"_s, u"12.50"_s, u"第二行"_s, u"ok"_s, u"联系电话：010-12345678"_s};
    QString value;
    const int parts = 1 + int(random() % 5);
    for (int i = 0; i < parts; ++i) {
        if (i > 0)
            value += (random() % 7 == 0) ? u"\r\n"_s : u" "_s;
        value += words[random() % words.size()];
    }
    return value;
}

void FillTable(TPelMemoryDataSet &table, int records)
{
    std::mt19937 random(20261213);
    for (int f = 0; f < 15; ++f)
        table.Fields()->Add(u"F"_s + QString::number(f + 1), TMFieldType::mftString);
    for (int r = 0; r < records; ++r) {
        table.Append();
        for (int f = 0; f < 15; ++f)
            table.Fields()->GetField(f)->SetAsString(RealisticValue(random));
    }
}

// Each figure is taken twice. "cold:0" repeats the work in one process, as a program that
// keeps working does (a buffer of more than 32 MiB is still mapped fresh every time). "cold:1"
// gives every freed page back to the system before each iteration, so every size pays for
// all the fresh memory it touches, as a program doing the work for the first time does.
void StartIteration(benchmark::State &state)
{
    if (state.range(1) == 0)
        return;
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
}

qint64 TextBlockBytes(TPelMemoryDataSet &table)
{
    const QByteArray data = table.Data();
    return qFromLittleEndian<quint32>(data.constData());
}

void BM_CommaTextWrite(benchmark::State &state)
{
    TPelMemoryDataSet table;
    FillTable(table, int(state.range(0)));
    qint64 chars = 0;
    for (auto _ : state) {
        StartIteration(state);
        const QString text = table.CommaText();
        chars = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(state.iterations() * chars * 2);
    state.counters["chars"] = double(chars);
}

void BM_CommaTextRead(benchmark::State &state)
{
    TPelMemoryDataSet source;
    FillTable(source, int(state.range(0)));
    const QString text = source.CommaText();
    for (auto _ : state) {
        StartIteration(state);
        TPelMemoryDataSet table;
        table.SetCommaText(text);
        benchmark::DoNotOptimize(table.RecordCount());
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

void BM_SaveToFile(benchmark::State &state)
{
    QTemporaryDir dir;
    TPelMemoryDataSet table;
    FillTable(table, int(state.range(0)));
    const qint64 block = TextBlockBytes(table);
    const QString path = dir.filePath(u"EditorData.ini"_s);
    for (auto _ : state) {
        StartIteration(state);
        table.SaveToFile(path);
    }
    state.SetBytesProcessed(state.iterations() * block);
    state.counters["text_block_MB"] = double(block) / 1e6;
}

void BM_LoadFromFile(benchmark::State &state)
{
    QTemporaryDir dir;
    TPelMemoryDataSet source;
    FillTable(source, int(state.range(0)));
    const qint64 block = TextBlockBytes(source);
    const QString path = dir.filePath(u"EditorData.ini"_s);
    source.SaveToFile(path);
    for (auto _ : state) {
        StartIteration(state);
        TPelMemoryDataSet table;
        table.LoadFromFile(path);
        benchmark::DoNotOptimize(table.RecordCount());
    }
    state.SetBytesProcessed(state.iterations() * block);
    state.counters["text_block_MB"] = double(block) / 1e6;
}

long ResidentKiB()
{
    long pages = 0;
    long resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

void FillResultTable(TDataTable &table, int rows)
{
    for (int c = 0; c < 10; ++c)
        table.AddColumn(u"F"_s + QString::number(c), TColumnType::String, 10000);
    table.CreateDataSet();
    QString value = u"value-0000000000-abc"_s;   // 20 characters, varied per cell
    for (int r = 0; r < rows; ++r) {
        table.Append();
        for (int c = 0; c < 10; ++c) {
            value[6] = QChar(u'0' + c);
            const QString number = QString::number(r);
            for (qsizetype i = 0; i < number.size(); ++i)
                value[16 - number.size() + i] = number[i];
            table.SetText(c, value);
        }
        table.Post();
    }
}

void BM_ResultTableFill(benchmark::State &state)
{
    const int rows = int(state.range(0));
    double grownMiB = 0;
    for (auto _ : state) {
        const long before = ResidentKiB();
        TDataTable table;
        FillResultTable(table, rows);
        // The first pass shows the real growth; later passes reuse what the allocator kept.
        grownMiB = std::max(grownMiB, double(ResidentKiB() - before) / 1024.0);
        benchmark::DoNotOptimize(table.RecordCount());
        state.PauseTiming();
        table.Close();
        state.ResumeTiming();
    }
    state.counters["rss_growth_MiB"] = grownMiB;
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["rows"] = rows;
}

void BM_ResultTableWalk(benchmark::State &state)
{
    TDataTable table;
    FillResultTable(table, int(state.range(0)));
    for (auto _ : state) {
        qint64 chars = 0;
        for (table.First(); !table.Eof(); table.Next())
            for (int c = 0; c < 10; ++c)
                chars += table.Text(c).size();
        benchmark::DoNotOptimize(chars);
    }
}

void TableSizes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ArgNames({"records", "cold"})
        ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
}

BENCHMARK(BM_CommaTextWrite)->Apply(TableSizes);
BENCHMARK(BM_CommaTextRead)->Apply(TableSizes);
BENCHMARK(BM_SaveToFile)->Apply(TableSizes);
BENCHMARK(BM_LoadFromFile)->Apply(TableSizes);
BENCHMARK(BM_ResultTableFill)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ResultTableWalk)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// links: garner_runcore garner_results garner_store
// Collecting only new records at the size of a long-kept result folder: a page pass (50
// records cut from a page, each looked up among the saved results by its key over all page
// fields, new ones written to the table and through to data.dat, the pass committed) with
// no saved rows and with 1,000,000 rows loaded from data.dat, side by side. Figures per pass:
// a page of new records and a page of records already saved (the page that ends paging),
// and, once per run, the first pass, which reads the saved rows' keys.
// Usage: garner-bench-onlynew [SAVED_ROWS] (1,000,000 by default).
#include "DataTable.h"
#include "PelMemoryDataSet.h"
#include "RecordLoop.h"
#include "RecordWriter.h"
#include "ResultColumns.h"
#include "ResultStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int RecordsPerPage = 50;
constexpr int Passes = 21;
const QString Marker = u"<div class=\"rec\">"_s;

class TPassThrough : public TValueProcessor
{
public:
    QString ProcessValue(const TFieldRule &, const QString &value) override { return value; }
    void RunCode(const TFieldRule &) override {}
};

std::unique_ptr<TPelMemoryDataSet> Rule()
{
    auto fields = std::make_unique<TPelMemoryDataSet>();
    for (const QString &name : {u"NAME"_s, u"TYPE"_s, u"LYSTYLE"_s, u"TCSTYLE"_s, u"VALUE"_s, u"PRORESULT"_s, u"FTREP"_s,
                                u"NOVISIBLE"_s, u"GLVALUE_ID"_s, u"ID"_s})
        fields->Fields()->Add(name, TMFieldType::mftString);
    const QString cuts[][3] = {{u"标题"_s, u"<b class=\"t\">"_s, u"</b>"_s},
                               {u"价格"_s, u"<i class=\"p\">"_s, u"</i>"_s},
                               {u"说明"_s, u"<span class=\"d\">"_s, u"</span>"_s}};
    int id = 1;
    for (const auto &cut : cuts) {
        fields->Append();
        fields->S(u"ID"_s, QString::number(id++));
        fields->S(u"NAME"_s, cut[0]);
        fields->S(u"TYPE"_s, u"1-文本"_s);
        fields->S(u"LYSTYLE"_s, u"1-网页"_s);
        fields->S(u"TCSTYLE"_s, u"1-前后字符截取"_s);
        fields->S(u"VALUE"_s, u"{#start#}"_s + cut[1] + u"{#@#}{#end#}"_s + cut[2] + u"{#@#}"_s);
        fields->S(u"FTREP"_s, u"0"_s);
    }
    fields->First();
    return fields;
}

QString Title(qint64 n)
{
    return u"商品 %1"_s.arg(n);
}

// Records first .. first + RecordsPerPage - 1, as the page shows them.
QString Page(qint64 first)
{
    QString page = u"<html><body><h1>列表</h1>\n"_s;
    for (qint64 n = first; n < first + RecordsPerPage; ++n)
        page += Marker + u"<b class=\"t\">"_s + Title(n) + u"</b> <i class=\"p\">"_s + QString::number(n % 1000)
                + u".00</i><span class=\"d\">说明文字，第 "_s + QString::number(n) + u" 条</span></div>\n"_s;
    return page + u"</body></html>"_s;
}

struct TFigures
{
    double FirstMs = 0;
    QList<double> NewMs, OldMs;
    int Added = 0;
};

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// One page pass as the run window makes it: the record loop, the writer, the commit.
int PagePass(TRecordWriter &writer, const TFieldRules &rules, TResultStore &store, const QString &page)
{
    writer.SetKeyOnAllFieldsWhenNoneMarked(true);
    writer.BeginPagePass(rules);
    const TRecordStamps stamps{QString(), PageStamp(1, u"http://shop.example.com/list"_s)};
    TRecordLoop loop(page, Marker, rules);
    TCutRecord record;
    int added = 0;
    while (loop.Next(record))
        added += writer.Write(record, stamps) ? 1 : 0;
    writer.PostPendingRow();
    store.Flush();
    return added;
}

TFigures Measure(qint64 savedRows, TPelMemoryDataSet &fields)
{
    QTemporaryDir dir;
    const TFieldRules rules = ReadFieldRules(fields);
    const QList<TDataColumn> columns = BuildResultLayout(fields).Columns;
    {
        // The saved results, written once through the store as a run writes them.
        TDataTable table;
        for (const TDataColumn &column : columns)
            table.AddColumn(column);
        table.CreateDataSet();
        TResultStore store(dir.path());
        store.Open(table);
        const int title = table.FindColumn(u"F1"_s), price = table.FindColumn(u"F2"_s), note = table.FindColumn(u"F3"_s);
        for (qint64 n = 0; n < savedRows; ++n) {
            AppendNumberedRow(table);
            table.SetText(title, Title(n));
            table.SetText(price, QString::number(n % 1000) + u".00"_s);
            table.SetText(note, u"说明文字，第 "_s + QString::number(n) + u" 条"_s);
            table.Post();
        }
        store.Close();
    }
    TDataTable table;
    for (const TDataColumn &column : columns)
        table.AddColumn(column);
    table.CreateDataSet();
    TResultStore store(dir.path());
    store.Open(table);
    if (table.RecordCount() != savedRows)
        std::fprintf(stderr, "data.dat gave %d rows, not %lld\n", table.RecordCount(), savedRows);
    TPassThrough processor;
    TRecordWriter writer(table, processor);
    TFigures figures;
    QElapsedTimer clock;
    qint64 next = savedRows;
    clock.start();
    figures.Added += PagePass(writer, rules, store, Page(next));
    figures.FirstMs = clock.nsecsElapsed() / 1e6;
    next += RecordsPerPage;
    for (int pass = 0; pass < Passes; ++pass) {
        clock.restart();
        figures.Added += PagePass(writer, rules, store, Page(next));
        figures.NewMs.append(clock.nsecsElapsed() / 1e6);
        next += RecordsPerPage;
        // A page of records collected before: the page that ends paging.
        clock.restart();
        figures.Added += PagePass(writer, rules, store, Page(qMax<qint64>(0, next - 3 * RecordsPerPage)));
        figures.OldMs.append(clock.nsecsElapsed() / 1e6);
    }
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 saved = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 1000000;
    auto fields = Rule();
    const TFigures empty = Measure(0, *fields);
    const TFigures full = Measure(saved, *fields);
    std::printf("only new records: a page pass of %d records, keys over all 3 page fields, written through to data.dat\n",
                RecordsPerPage);
    std::printf("saved rows          %12d %12lld\n", 0, saved);
    std::printf("new page (ms)       %12.2f %12.2f   median of %d\n", Median(empty.NewMs), Median(full.NewMs), Passes);
    std::printf("old page (ms)       %12.2f %12.2f   median of %d (all records known: the page that stops)\n",
                Median(empty.OldMs), Median(full.OldMs), Passes);
    std::printf("first pass (ms)     %12.2f %12.2f   once per run: reads the saved rows' keys\n", empty.FirstMs,
                full.FirstMs);
    const double slower = std::max(Median(full.NewMs) - Median(empty.NewMs), Median(full.OldMs) - Median(empty.OldMs));
    std::printf("a page pass is slower by %.2f ms with %lld saved rows (goal: at most 10 ms)\n", slower, saved);
    const int expected = (Passes + 1) * RecordsPerPage;
    if (empty.Added != expected || full.Added != expected) {
        std::fprintf(stderr, "new records: %d and %d, expected %d each\n", empty.Added, full.Added, expected);
        return 2;
    }
    return 0;
}

// links: garner_results garner_store garner_testsupport
// A database export at the size of a long-kept result folder: 100,000 saved rows of a rule
// (number, five fields, address, keyword, time) exported by the whole command
// "garner-tool results RULE --export postgresql://…" into a local PostgreSQL started for the
// run, beside the reference: the same rows exported to CSV and loaded by "psql \copy" into a
// table of the same columns. Each command is timed from start to end, as a user sees it.
#include "DataTable.h"
#include "DatabaseServers.h"
#include "ResultStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Set from the first argument before anything else reads it. Both SaveResults and Print use it, so
// the rows saved and the rows-per-second figures always share one count.
int Rows = 100000;
// This names both the folder under data/ that the rows are saved in and the rule that every export
// command is given, so the two stay tied to one value.
const QString RuleId = u"20261215050000000001"_s;
// The list is parallel to Titles: entry c of one pairs with entry c of the other, so both need the
// same count and order.
const QStringList Names = {u"NO"_s, u"F1"_s, u"F2"_s, u"F3"_s, u"F4"_s, u"F5"_s, u"URL"_s, u"KEYWORD"_s, u"TIME"_s};
const QStringList Titles = {u"序号"_s, u"标题"_s, u"价格"_s, u"作者"_s, u"日期"_s, u"摘要"_s, u"来源地址"_s, u"关键词"_s, u"采集时间"_s};

// Builds a table of the nine string columns, opens a result store on the folder, appends and posts
// Rows rows one at a time, then flushes and closes the store. Field 1 holds quotes and a comma and
// field 5 a line break, so a CSV of these rows needs quoting.
void SaveResults(const QString &folder)
{
    TDataTable table;
    for (int c = 0; c < Names.size(); ++c)
        table.AddColumn(TDataColumn{Names[c], TColumnType::String, 10000, Titles[c], 100, true});
    table.Open();
    TResultStore store(folder);
    store.Open(table);
    for (int row = 0; row < Rows; ++row) {
        table.Append();
        // This is zero-padded to six digits: row 0 gives "000001" and row 99999 gives "100000".
        table.SetText(0, u"%1"_s.arg(row + 1, 6, 10, QChar(u'0')));
        table.SetText(1, u"第%1条新闻的标题，带“引号”和, 逗号"_s.arg(row));
        table.SetText(2, QString::number(row % 1000) + u".50"_s);
        table.SetText(3, u"作者%1"_s.arg(row % 97));
        // The day cycles through 1 to 28 and is padded to two digits, so row 30 gives
        // "2026-12-03".
        table.SetText(4, u"2026-12-%1"_s.arg(row % 28 + 1, 2, 10, QChar(u'0')));
        table.SetText(5, u"摘要第一行\n第二行 "_s + QString::number(row));
        // Twenty rows share each page number: rows 0 to 19 give page 1, and row 41 gives page 3.
        table.SetText(6, u"第[%1]页[http://127.0.0.1/list?page=%1]"_s.arg(row / 20 + 1));
        table.SetText(7, u"新闻"_s);
        table.SetText(8, u"2026-12-15 02:30:00 000"_s);
        table.Post();
    }
    store.Flush();
    store.Close();
}

// The clock spans starting the process through waiting for it, up to 600,000 ms. ok holds only on
// a normal exit with code 0. The seconds are returned even on failure.
double Timed(const QString &program, const QStringList &arguments, bool &ok)
{
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    ok = process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (!ok)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardOutput().constData());
    return seconds;
}

void Print(const char *what, double seconds)
{
    // The rate is Rows divided by the seconds, so 100,000 rows in 2.00 s prints 50000.
    std::printf("%-58s %7.2f s  %8.0f rows/s\n", what, seconds, Rows / seconds);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A non-numeric argument reads as 0 and is raised to 1.
    if (argc > 1)
        Rows = std::max(1, QByteArray(argv[1]).toInt());
    const TTestDatabaseServer &server = TestPostgres();
    if (!server.Problem().isEmpty()) {
        std::fprintf(stderr, "no PostgreSQL: %s\n", qPrintable(server.Problem()));
        return 1;
    }
    QTemporaryDir home;
    // The rows go under the same home folder that every command later receives through --home.
    SaveResults(QDir(home.path()).filePath(u"data/"_s + RuleId));
    const QString tool = QDir(QCoreApplication::applicationDirPath()).filePath(u"garner-tool"_s);
    std::printf("%d saved rows of %lld columns, PostgreSQL on 127.0.0.1:%d\n", Rows, qlonglong(Names.size()), server.Port());

    bool ok = false;
    // Dropping both tables first means the first export creates bench_export and the second
    // appends to it.
    server.Sql(u"DROP TABLE IF EXISTS bench_export; DROP TABLE IF EXISTS bench_copy;"_s);
    const double exported = Timed(tool, {u"--home"_s, home.path(), u"results"_s, RuleId, u"--export"_s,
                                         server.Address(u"bench_export"_s)}, ok);
    if (!ok)
        return 1;
    Print("garner-tool results --export postgresql://… (new table)", exported);
    const double again = Timed(tool, {u"--home"_s, home.path(), u"results"_s, RuleId, u"--export"_s,
                                      server.Address(u"bench_export"_s)}, ok);
    Print("garner-tool results --export postgresql://… (appended)", again);

    const QString csv = QDir(home.path()).filePath(u"out.csv"_s);
    const double toCsv = Timed(tool, {u"--home"_s, home.path(), u"results"_s, RuleId, u"--export"_s, csv}, ok);
    Print("reference: garner-tool results --export out.csv", toCsv);
    QStringList columns;
    // Each title becomes a quoted column name of type text, for example "\"序号\" text", in Titles
    // order.
    for (const QString &title : Titles)
        columns.append(u'"' + title + u"\" text"_s);
    server.Sql(u"CREATE TABLE bench_copy ("_s + columns.join(u", "_s) + u");"_s);
    // -X skips the startup file. \copy with CSV HEADER skips the first line of the file and loads
    // the remaining rows by column position.
    const double copied = Timed(u"psql"_s, {u"-X"_s, u"-q"_s, u"-h"_s, u"127.0.0.1"_s, u"-p"_s, QString::number(server.Port()),
                                            u"-U"_s, u"garner"_s, u"-d"_s, u"garner"_s, u"-c"_s,
                                            u"\\copy bench_copy FROM '%1' CSV HEADER"_s.arg(csv)}, ok);
    Print("reference: psql \\copy of that CSV", copied);
    std::printf("rows in bench_export: %s", qPrintable(server.Sql(u"SELECT count(*) FROM bench_export;"_s)));
    std::printf("rows in bench_copy:   %s", qPrintable(server.Sql(u"SELECT count(*) FROM bench_copy;"_s)));
    // ok holds the outcome of the last Timed call, which is the psql load.
    return ok ? 0 : 1;
}

// links: garner_browser
// Many rules at once: garner-tool run over 8 rules of local pages, one after another (--jobs 1)
// and two side by side (--jobs 2), as whole processes a user starts, start-up included. The two
// take turns, so that a busy moment of the machine falls on both. Each rule pages through its
// own list of pages, 50 records each, waiting time 0; the chain's pace is the product's (scale
// 1) and a fifth of it (0.2), where the browsers' work weighs more than the chain's timers.
// Prints every time, the best and the median of each, their ratio, the peak memory per run
// (peak_mb of the JSON lines) and the load of the machine before and after.
#include "ceffilescheme.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Each rule must report exactly PagesPerRule * RecordsPerPage records, 3 × 50 = 150, for TimedRun
// to count it as complete.
constexpr int Rules = 8;
constexpr int PagesPerRule = 3;
constexpr int RecordsPerPage = 50;
constexpr int Rounds = 3;

// garner-tool is looked up in this program's own directory, so both executables must sit side by
// side.
QString Tool()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"garner-tool"_s);
}

// Each record's id is rule-page-record, so rule 2, page 3, record 7 gives "2-3-7" and values never
// repeat across pages or rules.
QByteArray ListPage(int rule, int page)
{
    QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>列表</title></head><body>\n";
    for (int r = 1; r <= RecordsPerPage; ++r) {
        const QByteArray id = QByteArray::number(rule) + "-" + QByteArray::number(page) + "-" + QByteArray::number(r);
        html += "<li class=\"rec\"><b>商品 " + id + "</b> <i>" + id + "</i> <span>说明文字，第 " + id + " 条</span></li>\n";
    }
    // Only pages 1 and 2 get the "下一页" link to the next file; page 3 has none, which ends the
    // rule's paging.
    if (page < PagesPerRule)
        html += "<a href=\"r" + QByteArray::number(rule) + "-p" + QByteArray::number(page + 1) + ".html\">下一页</a>\n";
    return html + "</body></html>\n";
}

QJsonObject Cut(const QString &name, const QString &front, const QString &back)
{
    return {{u"NAME"_s, name}, {u"VALUE"_s, QString(u"{#start#}"_s + front + u"{#@#}{#end#}"_s + back + u"{#@#}"_s)}};
}

// The record marker and the next-page text here must match what ListPage writes, or the rule
// collects nothing or stops after page 1.
QJsonObject ListRule(int rule, const QString &address)
{
    return {
        {u"ANAME"_s, u"规则 %1"_s.arg(rule)},
        {u"URL"_s, QJsonObject{{u"URL_URL"_s, address}}},
        {u"MEMO"_s, QJsonArray{Cut(u"名称"_s, u"<b>"_s, u"</b>"_s), Cut(u"编号"_s, u"<i>"_s, u"</i>"_s)}},
        {u"MEMO2"_s, QJsonObject{{u"MEMO_SOURCE"_s, u"1-网页"_s}, {u"MEMO_FIRSTRECBS"_s, u"<li class=\"rec\">"_s},
                                 {u"MEMO_WAINTTIME"_s, u"0"_s}}},
        {u"PAGE"_s, QJsonObject{{u"PAGE_NEEDGOPAGE"_s, u"1"_s}, {u"PAGE_GOPAGEBS"_s, u"下一页"_s}}},
    };
}

struct TToolRun
{
    int Status = -1;
    QByteArray Out, Err;
};

// The pace scale reaches the child through GARNER_RUN_INTERVAL_SCALE in its environment.
TToolRun RunTool(const QString &home, const QStringList &args, double scale = 1, const QByteArray &input = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"GARNER_RUN_INTERVAL_SCALE"_s, QString::number(scale));
    process.setProcessEnvironment(env);
    process.start(Tool(), QStringList{u"--home"_s, home} + args);
    // Closing the write channel after the input gives the tool an end of input, which a command
    // reading "-" needs in order to finish.
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    // A crashed process reports -1, since its exit code means nothing then.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

QString LoadAverage()
{
    QFile file(u"/proc/loadavg"_s);
    // The first three fields of /proc/loadavg, or "?" when the file cannot be read.
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2) : u"?"_s;
}

// The list is taken by copy, so sorting leaves the caller's order; with an even count the upper
// middle is taken (4 values give index 2), and an empty list gives 0.
double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// One whole command; false when a rule did not collect all its records.
bool TimedRun(const QString &home, int jobs, double scale, QList<double> &seconds, QList<double> &peaks)
{
    QElapsedTimer clock;
    clock.start();
    // The clock spans the whole child process, start-up and shutdown included.
    const TToolRun run = RunTool(home, {u"run"_s, u"--category"_s, u"基准"_s, u"--clear"_s, u"--jobs"_s, QString::number(jobs)}, scale);
    seconds.append(clock.nsecsElapsed() / 1e9);
    int complete = 0;
    for (const QByteArray &line : run.Out.split('\n')) {
        // Each output line that parses to a non-empty JSON object is taken as one rule's report;
        // other lines are skipped.
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.isEmpty())
            continue;
        complete += object.value(u"records"_s).toInt() == PagesPerRule * RecordsPerPage;
        peaks.append(object.value(u"peak_mb"_s).toDouble());
    }
    // On failure the whole stdout and the last 3000 bytes of stderr are printed, to keep long
    // browser logs short.
    if (run.Status != 0 || complete != Rules) {
        std::fprintf(stderr, "--jobs %d: status %d, %d of %d rules complete\n%s\n%s\n", jobs, run.Status, complete, Rules,
                     run.Out.constData(), run.Err.right(3000).constData());
        return false;
    }
    return true;
}

QString Times(const QList<double> &seconds)
{
    QStringList texts;
    for (double s : seconds)
        texts.append(QString::number(s, 'f', 1));
    return texts.join(u' ');
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    const QString pages = QDir(home.path()).filePath(u"pages"_s);
    QDir().mkpath(pages);
    for (int rule = 1; rule <= Rules; ++rule)
        for (int page = 1; page <= PagesPerRule; ++page) {
            QFile file(QDir(pages).filePath(u"r%1-p%2.html"_s.arg(rule).arg(page)));
            if (!file.open(QIODevice::WriteOnly) || file.write(ListPage(rule, page)) < 0)
                return 1;
        }
    // "rules mkdir" prints the new category's id, which the puts below take as --parent.
    const QString category = QString::fromUtf8(RunTool(home.path(), {u"rules"_s, u"mkdir"_s, u"基准"_s}).Out).trimmed();
    for (int rule = 1; rule <= Rules; ++rule) {
        const QString address = LocalPathToUrl(QDir(pages).filePath(u"r%1-p1.html"_s.arg(rule)));
        const QByteArray json = QJsonDocument(ListRule(rule, address)).toJson();
        // The rule's JSON goes to the tool on stdin, named by "-".
        if (RunTool(home.path(), {u"rules"_s, u"put"_s, u"--parent"_s, category, u"-"_s}, 1, json).Status != 0)
            return 1;
    }

    std::printf("garner-tool run --category (8 rules x %d local pages x %d records), %d cores, load %s\n", PagesPerRule,
                RecordsPerPage, QThread::idealThreadCount(), qPrintable(LoadAverage()));
    for (double scale : {1.0, 0.2}) {
        QList<double> one, two, peaks;
        for (int round = 0; round < Rounds; ++round) {
            // Even rounds start with --jobs 1 and odd rounds with --jobs 2, so with 3 rounds
            // --jobs 1 goes first twice.
            const bool oneFirst = round % 2 == 0;
            for (int jobs : oneFirst ? QList<int>{1, 2} : QList<int>{2, 1})
                if (!TimedRun(home.path(), jobs, scale, jobs == 1 ? one : two, peaks))
                    return 1;
        }
        // A ratio below 1 means two rules side by side finished the category sooner than one at a
        // time.
        const double ratioBest = *std::min_element(two.begin(), two.end()) / *std::min_element(one.begin(), one.end());
        std::printf("pace %.1f: --jobs 1  %s s (median %.1f)\n", scale, qPrintable(Times(one)), Median(one));
        std::printf("          --jobs 2  %s s (median %.1f)\n", qPrintable(Times(two)), Median(two));
        std::printf("          --jobs 2 / --jobs 1: best %.2f, median %.2f; peak_mb per run: median %.0f, max %.0f\n",
                    ratioBest, Median(two) / Median(one), Median(peaks), *std::max_element(peaks.begin(), peaks.end()));
        std::printf("          load now %s\n", qPrintable(LoadAverage()));
        std::fflush(stdout);
    }
    return 0;
}

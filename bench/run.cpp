// links: garner_app garner_testsupport
// A whole run in the real window and engine (offscreen), at the product's own pace: 20 local
// pages paged by a link, 50 records each, waiting time 0. Prints pages per minute and, per
// page, the time spent in the chain's own timers and pauses, in the browser's loading, and
// the rest (the run's own work: fetching the source, extraction, the result table, paging).
//
// The timers and pauses are measured, not summed from their intervals: the run goes once at
// full pace and once with every run interval halved, and only they shrink. As the browser
// loads while the chain's timers already run, the run's own work is also measured directly:
// from the chain's last tick on a page to the next page's load start (fetching the source,
// extraction, the result table, paging).
#include "BaseUnit.h"
#include "DataTable.h"
#include "HttpTestServer.h"
#include "RuleStore.h"
#include "RunBench.h"
#include "RunnerUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int Pages = 20;
constexpr int RecordsPerPage = 50;

QByteArray ListPage(int page)
{
    QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>第" + QByteArray::number(page)
        + "页</title></head><body><h1>列表</h1>\n";
    for (int r = 1; r <= RecordsPerPage; ++r) {
        const QByteArray id = QByteArray::number(page) + "-" + QByteArray::number(r);
        html += "<div class=\"rec\"><a href=\"/item/" + id + "\"><b class=\"t\">商品 " + id + "</b></a> <i class=\"p\">"
            + QByteArray::number(page * 100 + r) + ".00</i><span class=\"d\">说明文字，第 " + id + " 条</span></div>\n";
    }
    if (page < Pages)
        html += "<p><a id=\"next\" href=\"/p" + QByteArray::number(page + 1) + ".html\">下一页</a></p>\n";
    return html + "</body></html>\n";
}

void WriteRule(const QString &id, const QString &start)
{
    TRuleRecord rule;
    rule.UrlUrl = start;
    rule.Memo = CutFields({{u"标题"_s, u"<b class=\"t\">"_s, u"</b>"_s},
                           {u"价格"_s, u"<i class=\"p\">"_s, u"</i>"_s},
                           {u"说明"_s, u"<span class=\"d\">"_s, u"</span>"_s}});
    rule.MemoSource = u"1-整个网页"_s;
    rule.MemoFirstRecBS = u"<div class=\"rec\">"_s;
    rule.MemoWaitTime = u"0"_s;
    rule.PageNeedGoPage = true;
    rule.PageGoPageBS = u"id=\"next\""_s;
    TRuleStore store;
    store.Load();
    store.Write(id, u"基准"_s, rule);
}

// One run at the given pace, in a fresh run window on a rule of its own (a closed window
// keeps its rows in its rule's results). Per page: from its load start to the next page's,
// and from its load start to its load end.
struct TRunFigures
{
    bool Ended = false;
    double TotalMs = 0;
    QList<double> PageMs, LoadMs;
    QList<double> OwnMs;   // from the chain's last tick on a page to the next page's load start
    int Rows = 0;
};

TRunFigures RunOnce(const QString &ruleId, double scale)
{
    SetRunIntervalScale(scale);
    TRunFigures figures;
    auto form = CreateForm<TRunnerFrm>();
    form->SetParam(ruleId, u"基准"_s, true);
    form->show();

    QElapsedTimer clock;
    QList<double> loadStarts;
    QObject::connect(form->crm, &TBrowserControl::LoadStart, form.get(),
                     [&](TBrowserControl *, const TBrowserFrame &frame) {
                         if (frame.IsMain() && frame.GetUrl().contains(u"/p"_s))
                             loadStarts.append(clock.nsecsElapsed() / 1e6);
                     });
    QObject::connect(form->crm, &TBrowserControl::LoadEnd, form.get(),
                     [&](TBrowserControl *, const TBrowserFrame &frame, int) {
                         if (frame.IsMain() && loadStarts.size() > figures.LoadMs.size())
                             figures.LoadMs.append(clock.nsecsElapsed() / 1e6 - loadStarts.last());
                     });

    QList<double> ticks;
    for (TTagTimer *timer : ChainTimers(*form))
        QObject::connect(timer, &QTimer::timeout, form.get(), [&] { ticks.append(clock.nsecsElapsed() / 1e6); });

    clock.start();
    form->btnStart->click();
    figures.Ended = WaitForLogLine(*form, u"未能找到下一页，搜索结束！Normal!"_s, 20 * 60 * 1000);
    figures.TotalMs = clock.nsecsElapsed() / 1e6;
    if (!figures.Ended)
        std::fprintf(stderr, "the run did not end:\n%s\n", qPrintable(form->mmLog->toPlainText()));
    for (qsizetype i = 0; i < loadStarts.size(); ++i) {
        const double end = i + 1 < loadStarts.size() ? loadStarts[i + 1] : figures.TotalMs;
        figures.PageMs.append(end - loadStarts[i]);
        figures.OwnMs.append(AfterLastTick(ticks, loadStarts[i], end));
    }
    figures.Rows = form->cdsMemo->RecordCount();
    form->close();
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    PrepareRunBench(home);
    QApplication app(argc, argv);

    THttpTestServer server;
    for (int page = 1; page <= Pages; ++page)
        server.Serve(u"/p%1.html"_s.arg(page), ListPage(page));
    for (const QString &ruleId : {u"BENCH1"_s, u"BENCH2"_s})
        WriteRule(ruleId, server.Url(u"/p1.html"_s).toString());

    const TRunFigures full = RunOnce(u"BENCH1"_s, 1.0);
    const TRunFigures half = RunOnce(u"BENCH2"_s, 0.5);
    if (!full.Ended || !half.Ended)
        return 1;
    // Only the chain's timers and pauses shrink at half pace: they are twice what a page saved.
    const double paced = 2 * (Median(full.PageMs) - Median(half.PageMs));
    std::printf("run: %d pages x %d records, waiting time 0\n", Pages, RecordsPerPage);
    std::printf("rows collected            %d and %d at half pace (expected %d)\n", full.Rows, half.Rows,
                Pages * RecordsPerPage);
    std::printf("whole run                 %.0f ms, %.1f pages per minute\n", full.TotalMs,
                full.PageMs.size() * 60000.0 / full.TotalMs);
    std::printf("per page (ms)             median    mean\n");
    std::printf("  whole page              %7.1f %7.1f   (half pace: %.1f)\n", Median(full.PageMs), Mean(full.PageMs),
                Median(half.PageMs));
    std::printf("  chain's timers, pauses  %7.1f           (twice the saving at half pace)\n", paced);
    std::printf("  browser loading         %7.1f %7.1f\n", Median(full.LoadMs), Mean(full.LoadMs));
    std::printf("  rest                    %7.1f           (whole page less the two above)\n",
                Median(full.PageMs) - paced - Median(full.LoadMs));
    std::printf("the run's own work after its last wait on a page (goal < 50 ms): median %.1f, mean %.1f, most %.1f ms\n",
                Median(full.OwnMs), Mean(full.OwnMs), *std::max_element(full.OwnMs.begin(), full.OwnMs.end()));
    return full.Rows == Pages * RecordsPerPage && half.Rows == Pages * RecordsPerPage ? 0 : 2;
}

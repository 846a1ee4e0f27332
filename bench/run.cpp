// links: garner_app garner_testsupport
// A whole run in the real window and engine (offscreen), at the product's own pace: 20 local
// pages paged by a link, 50 records each, waiting time 0. Prints pages per minute and, per
// page, the time spent in the chain's own timers, in the browser's loading, and the rest (the
// run's own work: fetching the source, extraction, the result table, paging).
#include "BaseUnit.h"
#include "DataTable.h"
#include "HttpTestServer.h"
#include "PelMemoryDataSet.h"
#include "RuleStore.h"
#include "RunnerUnit.h"
#include "StartUp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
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

void WriteRule(const QString &start)
{
    TPelMemoryDataSet fields;
    fields.Fields()->SetFieldList(u"NO,NAME,TYPE,LYSTYLE,TCSTYLE,VALUE,FTREP,NOVISIBLE,ID"_s);
    const QList<std::tuple<QString, QString, QString>> cuts{
        {u"标题"_s, u"<b class=\"t\">"_s, u"</b>"_s},
        {u"价格"_s, u"<i class=\"p\">"_s, u"</i>"_s},
        {u"说明"_s, u"<span class=\"d\">"_s, u"</span>"_s}};
    int id = 0;
    for (const auto &[name, front, back] : cuts) {
        fields.Append();
        fields.S(u"NO"_s, QString::number(++id));
        fields.S(u"NAME"_s, name);
        fields.S(u"LYSTYLE"_s, u"1-网页"_s);
        fields.S(u"TCSTYLE"_s, u"1-前后字符截取"_s);
        fields.S(u"VALUE"_s, u"{#start#}"_s + front + u"{#@#}{#end#}"_s + back + u"{#@#}"_s);
        fields.S(u"ID"_s, QString::number(id));
    }
    TRuleRecord rule;
    rule.UrlUrl = start;
    rule.Memo = fields.CommaText();
    rule.MemoSource = u"1-整个网页"_s;
    rule.MemoFirstRecBS = u"<div class=\"rec\">"_s;
    rule.MemoWaitTime = u"0"_s;
    rule.PageNeedGoPage = true;
    rule.PageGoPageBS = u"id=\"next\""_s;
    TRuleStore store;
    store.Load();
    store.Write(u"BENCH"_s, u"基准"_s, rule);
}

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Mean(const QList<double> &values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.isEmpty() ? 0 : sum / values.size();
}

// What happened on one page, in ms since the run's start.
struct TPageTimes
{
    double LoadStart = -1;
    double LoadEnd = -1;
    double TimerMs = 0;   // the armed intervals of the chain's timers that ticked on this page
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("GARNER_HOME", home.path().toLocal8Bit());
    PrepareStartUp();
    QApplication app(argc, argv);

    THttpTestServer server;
    for (int page = 1; page <= Pages; ++page)
        server.Serve(u"/p%1.html"_s.arg(page), ListPage(page));
    WriteRule(server.Url(u"/p1.html"_s).toString());

    auto form = CreateForm<TRunnerFrm>();
    form->SetParam(u"BENCH"_s, u"基准"_s, true);
    form->show();

    QElapsedTimer clock;
    QList<TPageTimes> pages;
    auto current = [&]() -> TPageTimes * { return pages.isEmpty() ? nullptr : &pages.last(); };
    QObject::connect(form->crm, &TBrowserControl::LoadStart, form.get(),
                     [&](TBrowserControl *, const TBrowserFrame &frame) {
                         if (frame.IsMain() && frame.GetUrl().contains(u"/p"_s)) {
                             pages.append(TPageTimes{});
                             pages.last().LoadStart = clock.nsecsElapsed() / 1e6;
                         }
                     });
    QObject::connect(form->crm, &TBrowserControl::LoadEnd, form.get(),
                     [&](TBrowserControl *, const TBrowserFrame &frame, int) {
                         if (frame.IsMain() && current() && current()->LoadEnd < 0)
                             current()->LoadEnd = clock.nsecsElapsed() / 1e6;
                     });
    for (TTagTimer *timer : {form->Timer1_GetMemo, form->Timer1_GetMemo2, form->Timer1_PageWaintTime,
                             form->Timer1_MainFrameWork, form->Timer1_GetSource, form->Timer1_PostSearch}) {
        QObject::connect(timer, &QTimer::timeout, form.get(), [&, timer] {
            if (current())
                current()->TimerMs += timer->interval();
        });
    }

    clock.start();
    form->btnStart->click();
    const QString done = u"未能找到下一页，搜索结束！Normal!"_s;
    while (!form->mmLog->toPlainText().contains(done) && clock.elapsed() < 20 * 60 * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    const double totalMs = clock.nsecsElapsed() / 1e6;
    if (!form->mmLog->toPlainText().contains(done)) {
        std::fprintf(stderr, "the run did not end:\n%s\n", qPrintable(form->mmLog->toPlainText()));
        return 1;
    }

    QList<double> periods, loading, timers, rest;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const double end = i + 1 < pages.size() ? pages[i + 1].LoadStart : totalMs;
        const double period = end - pages[i].LoadStart;
        const double load = pages[i].LoadEnd - pages[i].LoadStart;
        periods.append(period);
        loading.append(load);
        timers.append(pages[i].TimerMs);
        rest.append(period - load - pages[i].TimerMs);
    }
    const int rows = form->cdsMemo->RecordCount();
    std::printf("run: %d pages x %d records, waiting time 0, interval scale %.2f\n", Pages, RecordsPerPage,
                RunIntervalScale());
    std::printf("rows collected            %d (expected %d)\n", rows, Pages * RecordsPerPage);
    std::printf("whole run                 %.0f ms, %.1f pages per minute\n", totalMs, pages.size() * 60000.0 / totalMs);
    std::printf("per page (ms)             median    mean\n");
    std::printf("  whole page              %7.1f %7.1f\n", Median(periods), Mean(periods));
    std::printf("  chain's own timers      %7.1f %7.1f\n", Median(timers), Mean(timers));
    std::printf("  browser loading         %7.1f %7.1f\n", Median(loading), Mean(loading));
    std::printf("  rest (the run's work)   %7.1f %7.1f\n", Median(rest), Mean(rest));
    form->close();
    return rows == Pages * RecordsPerPage ? 0 : 2;
}

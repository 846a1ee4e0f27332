// links: garner_app garner_testsupport
// Waiting for the page instead of the clock: a whole run in the real window and engine
// (offscreen) over 20 local pages paged by a link, 50 records each, waiting time 2 s, at the
// product's own pace: once as rules run today (fixed pauses, then the waiting time) and once
// with a text to wait for ("等待出现"), which every page shows at once. Prints pages per minute
// of both and checks that both collected the same records.
#include "BaseUnit.h"
#include "DataTable.h"
#include "HttpTestServer.h"
#include "RuleStore.h"
#include "RunBench.h"
#include "RunnerUnit.h"

#include <QApplication>
#include <QElapsedTimer>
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
        html += "<div class=\"rec\"><b class=\"t\">商品 " + id + "</b> <i class=\"p\">" + QByteArray::number(page * 100 + r)
            + ".00</i><span class=\"d\">说明文字，第 " + id + " 条</span></div>\n";
    }
    html += "<p class=\"end\">共 " + QByteArray::number(RecordsPerPage) + " 条</p>\n";
    if (page < Pages)
        html += "<p><a id=\"next\" href=\"/p" + QByteArray::number(page + 1) + ".html\">下一页</a></p>\n";
    return html + "</body></html>\n";
}

void WriteRule(const QString &id, const QString &start, const QString &waitFor)
{
    TRuleRecord rule;
    rule.UrlUrl = start;
    rule.Memo = CutFields({{u"标题"_s, u"<b class=\"t\">"_s, u"</b>"_s},
                           {u"价格"_s, u"<i class=\"p\">"_s, u"</i>"_s},
                           {u"说明"_s, u"<span class=\"d\">"_s, u"</span>"_s}});
    rule.MemoSource = u"1-整个网页"_s;
    rule.MemoFirstRecBS = u"<div class=\"rec\">"_s;
    rule.MemoWaitTime = u"2"_s;
    rule.MemoWaitFor = waitFor;
    rule.PageNeedGoPage = true;
    rule.PageGoPageBS = u"id=\"next\""_s;
    TRuleStore store;
    store.Load();
    store.Write(id, u"基准"_s, rule);
}

struct TRun
{
    bool Ended = false;
    double Ms = 0;
    QStringList Values;   // every cell of the three fields, row by row
};

TRun RunOnce(const QString &ruleId)
{
    SetRunIntervalScale(1.0);
    TRun run;
    auto form = CreateForm<TRunnerFrm>();
    form->SetParam(ruleId, u"基准"_s, true);
    form->show();
    QElapsedTimer clock;
    clock.start();
    form->btnStart->click();
    run.Ended = WaitForLogLine(*form, u"未能找到下一页，搜索结束！Normal!"_s, 20 * 60 * 1000);
    run.Ms = clock.nsecsElapsed() / 1e6;
    TDataTable &table = *form->cdsMemo;
    for (int row = 0; row < table.RecordCount(); ++row)
        for (const QString &column : {u"F1"_s, u"F2"_s, u"F3"_s})
            run.Values.append(table.CellText(row, table.FindColumn(column)));
    if (!run.Ended)
        std::fprintf(stderr, "the run of %s did not end:\n%s\n", qPrintable(ruleId), qPrintable(form->mmLog->toPlainText()));
    form->close();
    return run;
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
    WriteRule(u"FIXED"_s, server.Url(u"/p1.html"_s).toString(), QString());
    WriteRule(u"WAITFOR"_s, server.Url(u"/p1.html"_s).toString(), u"<p class=\"end\">"_s);

    const TRun fixed = RunOnce(u"FIXED"_s);
    const TRun waitFor = RunOnce(u"WAITFOR"_s);
    if (!fixed.Ended || !waitFor.Ended)
        return 1;
    const double fixedPpm = Pages * 60000.0 / fixed.Ms;
    const double waitPpm = Pages * 60000.0 / waitFor.Ms;
    std::printf("run: %d pages x %d records, waiting time 2 s, product pace\n", Pages, RecordsPerPage);
    std::printf("fixed pauses (today)   %8.0f ms  %6.1f pages per minute\n", fixed.Ms, fixedPpm);
    std::printf("wait for a text        %8.0f ms  %6.1f pages per minute  (%.1fx; goal at least 3x)\n", waitFor.Ms,
                waitPpm, waitPpm / fixedPpm);
    const bool same = fixed.Values == waitFor.Values && fixed.Values.size() == Pages * RecordsPerPage * 3;
    std::printf("records                %d and %d rows, %s\n", int(fixed.Values.size() / 3), int(waitFor.Values.size() / 3),
                same ? "identical" : "DIFFERENT");
    return same ? 0 : 2;
}

// links: garner_app garner_testsupport
// The associated-value pass in the real windows and engine (offscreen), at the product's own
// pace: a list of 30 records whose links lead to local detail pages, both rules with waiting
// time 0. The main window collects the list, then "获取关联值" runs the detail rule once per
// row. Prints the time per row and splits it into the associated run's own timers and pauses,
// the browser's loading of the detail page, and the rest (the pass, the associated window's
// work, extraction, the answer and its saving).
//
// The timers and pauses are measured, not summed from their intervals: the pass runs once at
// full pace and once with every run interval halved, and only they shrink. The pass's own
// work is also measured directly: from the associated window's last tick in a row to the
// row's answer (fetching the source, extraction, ending the run, taking and saving the answer).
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
#include <QTextBlock>
#include <QToolButton>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int Rows = 30;
const QString DetailRuleId = u"DETAIL"_s;

QByteArray ListPage(const THttpTestServer &server)
{
    QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><h1>列表</h1>\n";
    for (int row = 1; row <= Rows; ++row)
        html += "<div class=\"rec\"><b class=\"t\">记录" + QByteArray::number(row) + "</b> <a class=\"d\" href=\""
            + server.Url(u"/detail/%1.html"_s.arg(row)).toEncoded() + "\">详情</a></div>\n";
    return html + "</body></html>\n";
}

QByteArray DetailPage(int row)
{
    const QByteArray n = QByteArray::number(row);
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><h1>详情</h1><div class=\"rec\">"
           "<b class=\"n\">名称" + n + "</b><i class=\"a\">作者" + n + "</i><p>" + QByteArray(2000, 'x')
        + "</p></div></body></html>\n";
}

void WriteRule(const QString &id, const QString &start, const QList<TBenchField> &cuts)
{
    TRuleRecord rule;
    rule.UrlUrl = start;
    rule.Memo = CutFields(cuts);
    rule.MemoSource = u"1-整个网页"_s;
    rule.MemoFirstRecBS = u"<div class=\"rec\">"_s;
    rule.MemoWaitTime = u"0"_s;
    TRuleStore store;
    store.Load();
    store.Write(id, id, rule);
}

// One pass at the given pace, in a fresh run window on a list rule of its own (a closed
// window keeps its rows in its rule's results).
struct TPassFigures
{
    bool Ran = false;
    double FirstRowMs = 0;              // also creates the associated window and its browser
    QList<double> RowMs, LoadMs;        // per later row: answer to answer, and load start to end
    QList<double> OwnMs;                // per later row: the associated window's last tick to the answer
    int Answered = 0;
};

TPassFigures RunPass(const QString &listRuleId, double scale)
{
    SetRunIntervalScale(scale);
    TPassFigures figures;
    auto form = CreateForm<TRunnerFrm>();
    form->SetParam(listRuleId, u"列表"_s, true);
    form->show();
    QElapsedTimer clock;
    clock.start();
    form->btnStart->click();
    if (!WaitForLogLine(*form, u"搜索结束！(T)"_s, 120000) || form->cdsMemo->RecordCount() != Rows) {
        std::fprintf(stderr, "the list run did not collect %d rows:\n%s\n", Rows,
                     qPrintable(form->mmLog->toPlainText()));
        return figures;
    }

    QList<double> answers;
    QList<double> ticks;
    double loadStart = -1;
    // The associated window is made for the first row; the rows after it are the figures.
    auto watchLoading = [&](TBrowserControl *browser) {
        QObject::connect(browser, &TBrowserControl::LoadStart, form.get(),
                         [&](TBrowserControl *, const TBrowserFrame &frame) {
                             if (frame.IsMain() && frame.GetUrl().contains(u"/detail/"_s))
                                 loadStart = clock.nsecsElapsed() / 1e6;
                         });
        QObject::connect(browser, &TBrowserControl::LoadEnd, form.get(),
                         [&](TBrowserControl *, const TBrowserFrame &frame, int) {
                             if (frame.IsMain() && loadStart >= 0) {
                                 figures.LoadMs.append(clock.nsecsElapsed() / 1e6 - loadStart);
                                 loadStart = -1;
                             }
                         });
    };
    QObject::connect(form->mmLog, &QPlainTextEdit::textChanged, form.get(), [&] {
        if (!form->mmLog->document()->lastBlock().text().contains(u"该关联规则返回值为："_s))
            return;
        answers.append(clock.nsecsElapsed() / 1e6);
        if (answers.size() == 1) {
            watchLoading(form->FGL_RunnerFrm->crm);
            for (TTagTimer *timer : ChainTimers(*form->FGL_RunnerFrm))
                QObject::connect(timer, &QTimer::timeout, form.get(),
                                 [&] { ticks.append(clock.nsecsElapsed() / 1e6); });
        }
    });

    clock.restart();
    form->btnExeGl->click();
    if (!WaitForLogLine(*form, u"获取关联值已执行完成！"_s, Rows * 60000) || answers.isEmpty()) {
        std::fprintf(stderr, "the associated pass did not end:\n%s\n", qPrintable(form->mmLog->toPlainText()));
        return figures;
    }
    figures.Ran = true;
    figures.FirstRowMs = answers.first();
    for (qsizetype i = 1; i < answers.size(); ++i) {
        figures.RowMs.append(answers[i] - answers[i - 1]);
        figures.OwnMs.append(AfterLastTick(ticks, answers[i - 1], answers[i]));
    }
    const int column = form->cdsMemo->FindColumn(u"F2"_s);
    for (int row = 0; row < form->cdsMemo->RecordCount(); ++row)
        if (form->cdsMemo->CellText(row, column).startsWith(u"名称"_s))
            ++figures.Answered;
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
    server.Serve(u"/list.html"_s, ListPage(server));
    for (int row = 1; row <= Rows; ++row)
        server.Serve(u"/detail/%1.html"_s.arg(row), DetailPage(row));
    for (const QString &listRuleId : {u"LIST1"_s, u"LIST2"_s})
        WriteRule(listRuleId, server.Url(u"/list.html"_s).toString(),
                  {{u"标题"_s, u"<b class=\"t\">"_s, u"</b>"_s}, {u"详情"_s, u"href=\""_s, u"\""_s, DetailRuleId}});
    WriteRule(DetailRuleId, u"{VALUE}"_s,
              {{u"名称"_s, u"<b class=\"n\">"_s, u"</b>"_s}, {u"作者"_s, u"<i class=\"a\">"_s, u"</i>"_s}});

    const TPassFigures full = RunPass(u"LIST1"_s, 1.0);
    const TPassFigures half = RunPass(u"LIST2"_s, 0.5);
    if (!full.Ran || !half.Ran)
        return 1;
    // Only the paced waits shrink at half pace: they are twice what the row saved.
    const double paced = 2 * (Median(full.RowMs) - Median(half.RowMs));
    std::printf("associated pass: %d rows, waiting time 0\n", Rows);
    std::printf("rows answered             %d and %d at half pace (expected %d)\n", full.Answered, half.Answered,
                Rows);
    std::printf("first row (creates the associated window) %.1f ms\n", full.FirstRowMs);
    std::printf("per later row (ms)        median    mean\n");
    std::printf("  whole row               %7.1f %7.1f   (half pace: %.1f)\n", Median(full.RowMs), Mean(full.RowMs),
                Median(half.RowMs));
    std::printf("  run's timers and pauses %7.1f           (twice the saving at half pace)\n", paced);
    std::printf("  browser loading         %7.1f %7.1f\n", Median(full.LoadMs), Mean(full.LoadMs));
    std::printf("  rest                    %7.1f           (whole row less the two above)\n",
                Median(full.RowMs) - paced - Median(full.LoadMs));
    std::printf("the pass's own work after the associated run's last wait (goal < 100 ms): median %.1f, mean %.1f, "
                "most %.1f ms\n",
                Median(full.OwnMs), Mean(full.OwnMs), *std::max_element(full.OwnMs.begin(), full.OwnMs.end()));
    return full.Answered == Rows && half.Answered == Rows ? 0 : 2;
}

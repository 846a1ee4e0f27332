// links: garner_app garner_testsupport
// One big page through the real run window (offscreen), waiting time 0: 50 records and a
// large block of text the records do not use, for pages of 1, 5, 15 and 30 MB. Prints, per
// size, where the time goes from "开始": the browser's loading, the source request (load end
// to the source in the view), the hand-over (source to the worker's start) and the
// extraction, and the whole run. A last 30 MB page holds the same text in a block that is
// not displayed: what the browser then saves is the laying out of the text it shows.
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

constexpr int Records = 50;

QByteArray BigPage(int megabytes, bool shown)
{
    QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>\n";
    for (int r = 1; r <= Records; ++r)
        html += "<div class=\"rec\"><b class=\"t\">商品 " + QByteArray::number(r) + "</b></div>\n";
    // Lines of text, as a long article or a data dump holds them.
    const QByteArray line = "<p>" + QByteArray(96, 'x') + "</p>\n";
    html += shown ? "<div class=\"other\">\n" : "<div class=\"other\" style=\"display: none\">\n";
    while (html.size() < qsizetype(megabytes) * 1024 * 1024)
        html += line;
    return html + "</div></body></html>\n";
}

void WriteRule(const QString &id, const QString &start)
{
    TRuleRecord rule;
    rule.UrlUrl = start;
    rule.Memo = CutFields({{u"标题"_s, u"<b class=\"t\">"_s, u"</b>"_s}});
    rule.MemoSource = u"1-整个网页"_s;
    rule.MemoFirstRecBS = u"<div class=\"rec\">"_s;
    rule.MemoWaitTime = u"0"_s;
    TRuleStore store;
    store.Load();
    store.Write(id, u"基准"_s, rule);
}

struct TPhases
{
    bool Ended = false;
    double LoadEnd = 0, SourceShown = 0, WorkerStart = 0, End = 0;
    int Rows = 0;
};

TPhases RunOnce(const QString &ruleId)
{
    TPhases phases;
    auto form = CreateForm<TRunnerFrm>();
    form->SetParam(ruleId, u"基准"_s, true);
    form->show();
    QElapsedTimer clock;
    QObject::connect(form->crm, &TBrowserControl::LoadEnd, form.get(), [&](TBrowserControl *, const TBrowserFrame &frame, int) {
        if (frame.IsMain() && frame.GetUrl().contains(u"/big"_s) && phases.LoadEnd == 0)
            phases.LoadEnd = clock.nsecsElapsed() / 1e6;
    });
    QObject::connect(form->mmSource->document(), &QTextDocument::contentsChanged, form.get(), [&] {
        if (phases.SourceShown == 0 && !form->mmSource->document()->isEmpty())
            phases.SourceShown = clock.nsecsElapsed() / 1e6;
    });
    QObject::connect(form->mmLog, &QPlainTextEdit::textChanged, form.get(), [&] {
        if (phases.WorkerStart == 0 && form->mmLog->document()->lastBlock().text().contains(u"提取内容开始..."_s))
            phases.WorkerStart = clock.nsecsElapsed() / 1e6;
    });
    clock.start();
    form->btnStart->click();
    phases.Ended = WaitForLogLine(*form, u"搜索结束！(T)"_s, 2 * 60 * 1000);
    phases.End = clock.nsecsElapsed() / 1e6;
    phases.Rows = form->cdsMemo->RecordCount();
    form->close();
    return phases;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    PrepareRunBench(home);
    QApplication app(argc, argv);
    SetRunIntervalScale(1.0);

    THttpTestServer server;
    std::printf("page MB  text    rows  load end  source shown  worker start  run end   (ms from 开始; goal: run end < 10000)\n");
    int status = 0;
    const struct
    {
        int Megabytes;
        bool Shown;
    } pages[] = {{1, true}, {5, true}, {15, true}, {30, true}, {30, false}};
    for (const auto &page : pages) {
        const QString path = u"/big%1%2.html"_s.arg(page.Megabytes).arg(page.Shown ? u""_s : u"-hidden"_s);
        server.Serve(path, BigPage(page.Megabytes, page.Shown));
        const QString ruleId = u"BIG%1%2"_s.arg(page.Megabytes).arg(page.Shown ? u""_s : u"H"_s);
        WriteRule(ruleId, server.Url(path).toString());
        const TPhases p = RunOnce(ruleId);
        std::printf("%7d  %-6s  %4d  %8.0f  %12.0f  %12.0f  %7.0f%s\n", page.Megabytes, page.Shown ? "shown" : "hidden",
                    p.Rows, p.LoadEnd, p.SourceShown, p.WorkerStart, p.End, p.Ended ? "" : "  (did not end)");
        std::fflush(stdout);
        if (!p.Ended || p.Rows != Records)
            status = 1;
    }
    return status;
}

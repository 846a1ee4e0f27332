// links: garner_app garner_testsupport
// Element rules at scale, in the real run window and engine (offscreen): one page of 1,000 and
// one of 10,000 records, five element fields each, waiting time 0, no paging. Prints, per page
// pass, the run's own work from the start of the page-side read ("读取页面元素记录...") to the
// end of the page pass ("提取内容结束!": every record written to the result table and saved),
// and, of that, the page-side read alone (the reader in the page and its answer handed back).
// Goals: under 100 ms for 1,000 records, under 1 s for 10,000.
#include "BaseUnit.h"
#include "DataTable.h"
#include "ElementReader.h"
#include "ElementRules.h"
#include "FieldRules.h"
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

QByteArray ListPage(int records)
{
    QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>列表</title></head><body>"
                      "<table class=\"list\"><tr><th>名称</th><th>价格</th><th>日期</th><th>说明</th></tr>\n";
    for (int r = 1; r <= records; ++r) {
        const QByteArray n = QByteArray::number(r);
        html += "<tr class=\"" + QByteArray(r % 2 ? "odd" : "even") + "\"><td class=\"n\"><a href=\"/item/" + n
            + "\">商品 " + n + "</a></td><td class=\"p\">" + n + ".00</td><td class=\"d\">2026-12-" + n.right(1)
            + "</td><td class=\"m\">说明文字，第 " + n + " 条</td></tr>\n";
    }
    return html + "</table></body></html>\n";
}

QString ElementFields()
{
    TPelMemoryDataSet fields;
    fields.Fields()->SetFieldList(u"NO,NAME,TYPE,LYSTYLE,TCSTYLE,VALUE,FTREP,NOVISIBLE,ID"_s);
    const QList<std::pair<QString, TElementField>> list = {
        {u"名称"_s, {u"td.n a"_s, TElementTake::Text, {}, false}},
        {u"链接"_s, {u"td.n a"_s, TElementTake::Attribute, u"href"_s, true}},
        {u"价格"_s, {u"td.p"_s, TElementTake::Text, {}, false}},
        {u"日期"_s, {u"td.d"_s, TElementTake::Text, {}, false}},
        {u"说明"_s, {u"td.m"_s, TElementTake::Text, {}, false}},
    };
    int id = 0;
    for (const auto &[name, field] : list) {
        fields.Append();
        fields.S(u"NO"_s, QString::number(++id));
        fields.S(u"NAME"_s, name);
        fields.S(u"TYPE"_s, u"1-文本"_s);
        fields.S(u"LYSTYLE"_s, u"1-网页"_s);
        fields.S(u"TCSTYLE"_s, QStringView(ElementExtractionMode).toString());
        fields.S(u"VALUE"_s, ElementFieldValue(field));
        fields.S(u"ID"_s, QString::number(id));
    }
    return fields.CommaText();
}

void WriteRule(const QString &id, const QString &start)
{
    TRuleRecord rule;
    rule.UrlUrl = start;
    rule.Memo = ElementFields();
    rule.MemoSource = u"1-整个网页"_s;
    rule.MemoWaitTime = u"0"_s;
    rule.MemoRecordSel = u"table.list tr:not(:first-child)"_s;
    TRuleStore store;
    store.Load();
    store.Write(id, u"基准"_s, rule);
}

struct TPass
{
    bool Ended = false;
    int Rows = 0;
    double PassMs = 0;   // from the read's start to the page pass's end
    double ReadMs = 0;   // the page-side read alone, asked again on the same page
};

TPass RunOnce(const QString &ruleId)
{
    SetRunIntervalScale(1);
    TPass pass;
    auto form = CreateForm<TRunnerFrm>();
    form->SetParam(ruleId, u"基准"_s, true);
    form->show();
    QElapsedTimer clock;
    clock.start();
    double readAt = -1, endAt = -1;
    QObject::connect(form->mmLog, &QPlainTextEdit::textChanged, form.get(), [&] {
        const QString line = form->mmLog->document()->lastBlock().text();
        if (line.contains(u"读取页面元素记录..."_s))
            readAt = clock.nsecsElapsed() / 1e6;
        else if (line.contains(u"提取内容结束!"_s))
            endAt = clock.nsecsElapsed() / 1e6;
    });
    form->btnStart->click();
    pass.Ended = WaitForLogLine(*form, u"搜索结束！(T)"_s, 300000);
    pass.Rows = form->cdsMemo->RecordCount();
    pass.PassMs = readAt >= 0 && endAt >= readAt ? endAt - readAt : -1;

    TPelMemoryDataSet fields;
    fields.SetCommaText(ElementFields());
    const QString query = ElementQueryJson(ReadFieldRules(fields, {u"table.list tr:not(:first-child)"_s, false}));
    QList<double> reads;
    for (int i = 0; i < 5; ++i) {
        QString answer;
        QEventLoop loop;
        QElapsedTimer read;
        read.start();
        ReadPageElements(OwnWorldCall(form->crm->page()), &loop, query, [&](const QString &text) {
            answer = text;
            loop.quit();
        });
        loop.exec();
        reads.append(read.nsecsElapsed() / 1e6);
    }
    pass.ReadMs = Median(reads);
    form->close();
    return pass;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    PrepareRunBench(home);
    QApplication app(argc, argv);

    THttpTestServer server;
    const struct
    {
        int Records;
        double GoalMs;
    } pages[] = {{1000, 100}, {10000, 1000}};
    bool met = true;
    std::printf("element rule: one page, 5 element fields, in the run window (offscreen)\n");
    for (const auto &page : pages) {
        const QString path = u"/list%1.html"_s.arg(page.Records);
        server.Serve(path, ListPage(page.Records));
        const QString id = u"EL%1"_s.arg(page.Records);
        WriteRule(id, server.Url(path).toString());
        const TPass pass = RunOnce(id);
        if (!pass.Ended || pass.Rows != page.Records || pass.PassMs < 0) {
            std::printf("%6d records: the run did not end as it should (%d rows)\n", page.Records, pass.Rows);
            return 1;
        }
        const bool ok = pass.PassMs < page.GoalMs;
        met = met && ok;
        std::printf("%6d records: page pass %7.1f ms (goal under %.0f ms, %s), of which the page-side read %6.1f ms\n",
                    page.Records, pass.PassMs, page.GoalMs, ok ? "met" : "MISSED", pass.ReadMs);
    }
    return met ? 0 : 2;
}

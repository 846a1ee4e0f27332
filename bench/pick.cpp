// links: garner_runcore
// Point and click figures on a list page of about 2 MB with 500 records: reading the page's
// markup, proposing a picked field's cut, detecting the whole list, and the cut dialog's
// preview of the records after a change.
#include "ListDetect.h"
#include "PageTree.h"
#include "PelMemoryDataSet.h"
#include "PickProposal.h"
#include "RecordPreview.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// A shop's list: navigation and a footer around 500 records of nested markup, each with a
// title link, an image, a price, a shop, a description with entities and a script block.
QString ListPage(int records)
{
    QString page = u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>列表</title>"
                   "<style>.product{margin:0}</style></head><body>\n<div class=\"nav\"><ul>"_s;
    for (int i = 0; i < 30; ++i)
        page += u"<li><a href=\"/c/%1\">栏目%1</a></li>"_s.arg(i);
    page += u"</ul></div>\n<ul class=\"products\">\n"_s;
    for (int i = 0; i < records; ++i) {
        page += uR"(<li class="product" data-id="%1">
  <div class="thumb"><a href="/item/%1.html"><img src="/img/%1.jpg" alt="商品%1"></a></div>
  <div class="info">
    <h3 class="title"><a href="/item/%1.html" target="_blank">商品名称 %1 号 &amp; 配件</a></h3>
    <div class="price"><span class="cur">¥</span><span class="num">%2.00</span></div>
    <p class="shop">店铺：<a href="/shop/%3">旗舰店%3</a></p>
    <div class="desc">)"_s.arg(i).arg(10 + i % 900).arg(i % 37);
        for (int line = 0; line < 28; ++line)
            page += u"<p>这是第%1件商品的说明，第%2行：规格&nbsp;齐全，包邮 &lt;限时&gt; 优惠。</p>\n"_s.arg(i).arg(line);
        page += uR"(</div>
    <script>window.stats && stats.push({id: %1, seen: "<b>" + %1 + "</b>"});</script>
  </div>
</li>
)"_s.arg(i);
    }
    page += u"</ul>\n<div class=\"pager\"><a href=\"/list?p=2\">2</a> <a href=\"/list?p=2\" class=\"next\">下一页</a></div>\n"
            "<div class=\"footer\"><ul><li><a href=\"/about\">关于</a></li><li><a href=\"/help\">帮助</a></li></ul></div>"
            "</body></html>"_s;
    return page;
}

const QString &Page()
{
    static const QString page = ListPage(500);
    return page;
}

void BM_ReadMarkup(benchmark::State &state)
{
    for (auto _ : state) {
        const TPageTree tree(Page());
        benchmark::DoNotOptimize(tree.Count());
    }
    state.counters["MB"] = double(Page().size() * 2) / 1e6;
}
BENCHMARK(BM_ReadMarkup)->Unit(benchmark::kMillisecond);

void BM_ProposeTitleCut(benchmark::State &state)
{
    const TPageTree tree(Page());
    const TPickProposer proposer(tree);
    int title = -1;
    for (int i = 0; i < tree.Count() && title < 0; ++i)
        if (tree.Node(i).Tag == u"a" && tree.AttributeValue(i, u"target") == u"_blank")
            title = i;
    int right = 0;
    for (auto _ : state) {
        const TRecordGroup group = proposer.GroupOf(title);
        const TCutProposal cut = proposer.ProposeCut(group, group.Marker, title, TPickValue::Text);
        right = cut.Right;
    }
    state.counters["right"] = right;
}
BENCHMARK(BM_ProposeTitleCut)->Unit(benchmark::kMillisecond);

// What "自动识别" and "rules detect" do with a page's source: read it and detect the list.
void BM_DetectList(benchmark::State &state)
{
    int records = 0, fields = 0;
    for (auto _ : state) {
        const TPageTree tree(Page());
        const TDetectedList list = DetectList(tree);
        records = list.Records;
        fields = int(list.Fields.size());
    }
    state.counters["records"] = records;
    state.counters["fields"] = fields;
}
BENCHMARK(BM_DetectList)->Unit(benchmark::kMillisecond);


// The preview after a keystroke: the run's record loop over the whole page (for the count)
// with the rule's four cut fields, keeping the first 20 records' values.
void BM_PreviewRefresh(benchmark::State &state)
{
    TPelMemoryDataSet fields;
    QStringList columns = {u"NO"_s, u"NAME"_s, u"TYPE"_s, u"LYSTYLE"_s, u"TCSTYLE"_s, u"VALUE"_s, u"GLVALUE"_s,
                           u"PRORESULT"_s, u"FTREP"_s, u"NOVISIBLE"_s};
    for (int i = 1; i <= 15; ++i)
        columns.append(u"F%1"_s.arg(i));
    columns << u"GLVALUE_ID"_s << u"ID"_s;
    fields.Fields()->SetFieldList(columns.join(u','));
    const QList<std::pair<QString, QString>> cuts = {
        {u"<h3 class=\"title\">"_s, u"</a>"_s}, {u"<span class=\"num\">"_s, u"</span>"_s},
        {u"店铺："_s, u"</a>"_s}, {u"<h3 class=\"title\"><a href=\""_s, u"\""_s}};
    for (const auto &[start, end] : cuts) {
        fields.Append();
        fields.S(u"NO"_s, QString::number(fields.RecordCount()));
        fields.S(u"NAME"_s, u"字段"_s + QString::number(fields.RecordCount()));
        fields.S(u"LYSTYLE"_s, u"1-网页"_s);
        fields.S(u"TCSTYLE"_s, u"1-前后字符截取"_s);
        fields.S(u"VALUE"_s, u"{#start#}"_s + start + u"{#@#}{#end#}"_s + end + u"{#@#}"_s);
        fields.S(u"ID"_s, u"F"_s + QString::number(fields.RecordCount()));
    }
    int records = 0;
    for (auto _ : state) {
        const TRecordPreview preview = PreviewRecords(Page(), u"<li class=\"product\""_s, fields);
        records = preview.Records;
    }
    state.counters["records"] = records;
}
BENCHMARK(BM_PreviewRefresh)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

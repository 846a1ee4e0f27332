/*
 * Runs element rules end to end and compares what the run window collected with each fixture's
 * expected values. Element, ElementField and ElementRule build a rule whose fields carry an
 * encoded selector instead of cut texts. Cases lists one fixture page per case, with its record
 * selector and the expected records. Each test starts a run and waits for a log line that ends it.
 * It then rebuilds records from the F1, F2 ... columns and checks paging, the record limit,
 * rejected selectors and the self-test report.
 */
#include "ElementRules.h"
#include "QtPrinters.h"
#include "RuleSelfTestRun.h"
#include "RunSite.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Element rules through the real run chain: the run window loads each fixture page of the
// local site, the reader reads the records in the live page, the worker writes them.

namespace {

// Packs the selector, what to take, the attribute name and the absolute flag into one
// TElementField and encodes it as the string a field keeps in Element. The cases pass an empty
// selector where the expected value is the record element's own text or attribute, as with the
// terms and ids of the dt records.
QString Element(const QString &selector, TElementTake take = TElementTake::Text, const QString &attribute = {},
                bool absolute = false)
{
    return ElementFieldValue(TElementField{selector, take, attribute, absolute});
}

// Only Element is set, so the field's start and end texts stay empty and the selector alone yields
// the value.
TTestField ElementField(const QString &id, const QString &name, const QString &element)
{
    TTestField field;
    field.Id = id;
    field.Name = name;
    field.Element = element;
    return field;
}

// The start marker is cleared so that the record selector alone finds the records, and a waiting
// time of "0" adds no pause before extraction. Callers set span, wait text or paging on the
// returned rule.
TTestRule ElementRule(const TRunSite &site, const QString &page, const QString &records, const QList<TTestField> &fields)
{
    TTestRule rule;
    rule.Url = site.Url(page);
    rule.FirstRecBS.clear();
    rule.WaitTime = u"0"_s;
    rule.RecordSel = records;
    rule.Fields = fields;
    return rule;
}

// The collected records, one list of values per record, columns F1, F2 ... in field order.
QList<QStringList> Records(TRunnerFrm &form, qsizetype fieldCount)
{
    QList<QStringList> columns;
    for (qsizetype f = 1; f <= fieldCount; ++f)
        columns.append(ColumnValues(form, u"F%1"_s.arg(f)));
    QList<QStringList> records;
    // The first column fixes the record count, and value(r) pads shorter columns with empty
    // strings. For example, F1 with three values and F2 with two gives a third record whose second
    // value is empty. A field count of 0 gives no records, because columns.value(0) is an empty
    // list.
    for (qsizetype r = 0; r < columns.value(0).size(); ++r) {
        QStringList record;
        for (const QStringList &column : columns)
            record.append(column.value(r));
        records.append(record);
    }
    return records;
}

// One fixture page with its record selector, its fields and the records a person reads there.
struct TElementCase
{
    const char *Name;
    QString Page;
    QString Records;
    // Copied to rule.RecordSpan; it is true for the dt list and the striped table, whose records
    // take in more than the matched element.
    bool Span = false;
    QList<TTestField> Fields;
    QString WaitFor;
    QList<QStringList> Expected;   // "$" stands for the site's address
};

QList<TElementCase> Cases()
{
    // Shared by the side-box case and the frame case, which expect the same three main records.
    const QList<TTestField> sideFields{ElementField(u"1"_s, u"名称"_s, Element(u"b"_s))};
    return {
        {"a definition list whose nested list's terms belong to their definition", u"el_dl.html"_s, u"dt"_s, true,
         {ElementField(u"1"_s, u"术语"_s, Element(QString())), ElementField(u"2"_s, u"释义"_s, Element(u"dd"_s)),
          ElementField(u"3"_s, u"锚点"_s, Element(QString(), TElementTake::Attribute, u"id"_s))},
         {},
         {{u"Alpha"_s, u"The first letter."_s, u"t-alpha"_s},
          {u"Beta"_s, u"The second letter, with forms: Beta-1 upper case Beta-2 lower case"_s, u"t-beta"_s},
          {u"Gamma"_s, u"The third letter."_s, u"t-gamma"_s}}},
        {"an index whose sub-entries are a field of their term", u"el_index.html"_s, u"ul.index li"_s, false,
         {ElementField(u"1"_s, u"词条"_s, Element(u"a"_s)), ElementField(u"2"_s, u"子条目"_s, Element(u"ul"_s))},
         {},
         {{u"apple"_s, u"pie tree"_s}, {u"banana"_s, QString()}, {u"cherry"_s, u"stone"_s}}},
        {"a table whose entries span two rows of alternating stripes", u"el_rows.html"_s,
         u"table.entries tr:nth-child(odd)"_s, true,
         {ElementField(u"1"_s, u"名称"_s, Element(u"td.name"_s)), ElementField(u"2"_s, u"大小"_s, Element(u"td.size"_s)),
          ElementField(u"3"_s, u"说明"_s, Element(u"td.desc"_s))},
         {},
         {{u"Ant"_s, u"1 mm"_s, u"small and busy"_s},
          {u"Bee"_s, u"12 mm"_s, u"makes honey"_s},
          {u"Cat"_s, u"46 cm"_s, u"sleeps"_s}}},
        {"a table with a header row and five columns, the first one a field too", u"el_columns.html"_s,
         u"table.data tr:not(:first-child)"_s, false,
         {ElementField(u"1"_s, u"名称"_s, Element(u"td:nth-child(1)"_s)),
          ElementField(u"2"_s, u"版本"_s, Element(u"td:nth-child(2)"_s)),
          ElementField(u"3"_s, u"大小"_s, Element(u"td:nth-child(3)"_s)),
          ElementField(u"4"_s, u"日期"_s, Element(u"td:nth-child(4)"_s)),
          ElementField(u"5"_s, u"备注"_s, Element(u"td:nth-child(5)"_s)),
          ElementField(u"6"_s, u"链接"_s, Element(u"td a"_s, TElementTake::Attribute, u"href"_s, true))},
         {},
         {{u"one"_s, u"1.0"_s, u"10 KB"_s, u"2026-01-02"_s, u"first"_s, u"$/pkg/one.html"_s},
          {u"two"_s, u"2.1"_s, u"20 KB"_s, u"2026-02-03"_s, QString(), u"$/pkg/two.html"_s},
          {u"three"_s, u"3.2"_s, u"30 KB"_s, u"2026-03-04"_s, u"last"_s, u"$/abs/three.html"_s}}},
        {"a list in which an entry has no link, with a cut field on the record's markup", u"el_nolink.html"_s,
         u"ul.news > li"_s, false,
         {ElementField(u"1"_s, u"标题"_s, Element(u"a, span.title"_s)),
          ElementField(u"2"_s, u"链接"_s, Element(u"a"_s, TElementTake::Attribute, u"href"_s, true)),
          ElementField(u"3"_s, u"日期"_s, Element(u"span.date"_s)),
          TTestField{u"4"_s, u"编号"_s, u"data-id=\""_s, u"\""_s}},
         {},
         {{u"First news"_s, u"$/n1.html"_s, u"2026-12-01"_s, u"n1"_s},
          {u"Second news, no link"_s, QString(), u"2026-12-02"_s, u"n2"_s},
          {u"Third news"_s, u"$/n3.html"_s, u"2026-12-03"_s, u"n3"_s}}},
        {"the main list, not the side box of the same markup", u"el_side.html"_s, u"#main ul.items > li"_s, false,
         sideFields, {}, {{u"Main 1"_s}, {u"Main 2"_s}, {u"Main 3"_s}}},
        {"the same list in a frame of the same origin", u"el_frame.html"_s, u"#main ul.items > li"_s, false,
         sideFields, {}, {{u"Main 1"_s}, {u"Main 2"_s}, {u"Main 3"_s}}},
        {"a list the page's script fills after the load, waited for", u"el_late.html"_s, u"#late li"_s, false,
         {ElementField(u"1"_s, u"名称"_s, Element(QString()))}, u"Late 3"_s,
         {{u"Late 1"_s}, {u"Late 2"_s}, {u"Late 3"_s}}},
    };
}

} // namespace

TEST(ElementRun, EachFixturePageGivesItsRecords)
{
    SetRunIntervalScale(0.1);
    TRunSite site;
    // The site's base URL without its last character, so "$/pkg/one.html" in Expected becomes the
    // base plus "/pkg/one.html".
    const QString root = site.Url(QString()).chopped(1);
    int n = 0;
    for (const TElementCase &test : Cases()) {
        SCOPED_TRACE(test.Name);
        TTestRule rule = ElementRule(site, test.Page, test.Records, test.Fields);
        rule.RecordSpan = test.Span;
        rule.WaitFor = test.WaitFor;
        // Only the late-filled list waits for text, and it gets 20 seconds as its waiting time.
        if (!test.WaitFor.isEmpty())
            rule.WaitTime = u"20"_s;
        // A fresh id per case (E1, E2 ...) keeps each case's rule apart.
        auto form = StartRun(u"E%1"_s.arg(++n), rule);
        ASSERT_TRUE(WaitForLog(*form, u"搜索结束！(T)"_s)) << LogText(*form).toStdString();
        // A copy, so that the "$" replacement leaves the case table as it is.
        QList<QStringList> expected = test.Expected;
        for (QStringList &record : expected)
            for (QString &value : record)
                value.replace(u"$"_s, root);
        EXPECT_EQ(Records(*form, test.Fields.size()), expected) << LogText(*form).toStdString();
        form->close();
    }
}

// Paging, the record limit and the self-test work on element rules as on cut rules.
TEST(ElementRun, PagesOnAndStopsAtTheRecordLimit)
{
    SetRunIntervalScale(0.1);
    TRunSite site;
    TTestRule rule = ElementRule(site, u"list1.html"_s, u"div.rec"_s,
                                 {ElementField(u"1"_s, u"标题"_s, Element(u"b.t"_s)),
                                  ElementField(u"2"_s, u"价格"_s, Element(u"i.p"_s))});
    rule.Paging = true;
    rule.NextPageBS = u"id=\"next\""_s;
    {
        auto form = StartRun(u"EP1"_s, rule);
        ASSERT_TRUE(WaitForLog(*form, u"未能找到下一页，搜索结束！Normal!"_s)) << LogText(*form).toStdString();
        EXPECT_EQ(ColumnValues(*form, u"F1"_s),
                  (QStringList{u"P1-R1"_s, u"P1-R2"_s, u"P1-R3"_s, u"P2-R1"_s, u"P2-R2"_s, u"P2-R3"_s, u"P3-R1"_s,
                               u"P3-R2"_s, u"P3-R3"_s}));
        // Records 4 to 6 come from the second page, whose prices are 21, 22 and 23.
        EXPECT_EQ(ColumnValues(*form, u"F2"_s).mid(3, 3), (QStringList{u"21"_s, u"22"_s, u"23"_s}));
        form->close();
    }
    // Three records from page 1 and one from page 2 reach the limit of 4, so the run ends on page
    // 2 before it pages on.
    rule.MaxRecords = u"4"_s;
    auto form = StartRun(u"EP2"_s, rule);
    ASSERT_TRUE(WaitForLog(*form, u"已达到设定的最大记录数，搜索结束！"_s)) << LogText(*form).toStdString();
    EXPECT_EQ(ColumnValues(*form, u"F1"_s), (QStringList{u"P1-R1"_s, u"P1-R2"_s, u"P1-R3"_s, u"P2-R1"_s}));
}

// A selector the browser rejects ends the run at its first page with a message that names
// it, instead of retrying a page that seems empty.
TEST(ElementRun, ARejectedSelectorEndsTheRunAndNamesIt)
{
    SetRunIntervalScale(0.1);
    TRunSite site;
    const struct
    {
        QString Records;
        QString FieldSelector;
        QString Message;
    } cases[] = {
        {u"ul.news > li["_s, u"a"_s, u"记录选择器[ul.news > li[]有误"_s},
        {u"ul.news > li"_s, u"a:nope("_s, u"字段[链接]的选择器[a:nope(]有误"_s},
    };
    // Gives each rejected-selector case its own rule id, EB1 and EB2.
    int n = 0;
    for (const auto &test : cases) {
        SCOPED_TRACE(test.Message.toStdString());
        TTestRule rule = ElementRule(site, u"el_nolink.html"_s, test.Records,
                                     {ElementField(u"1"_s, u"链接"_s, Element(test.FieldSelector))});
        auto form = StartRun(u"EB%1"_s.arg(++n), rule);
        ASSERT_TRUE(WaitForLog(*form, test.Message)) << LogText(*form).toStdString();
        // The run must leave its running state by itself, not stay waiting to retry the page.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->FStartDoing; }, 5000));
        EXPECT_TRUE(ColumnValues(*form, u"F1"_s).isEmpty());
        // A rejected selector must not look like an empty page, which would bring the retry
        // message.
        EXPECT_FALSE(LogText(*form).contains(u"5秒后将重试"_s)) << LogText(*form).toStdString();
        form->close();
    }
}

TEST(ElementRun, TheSelfTestReportsElementFieldsLikeCutFields)
{
    SetRunIntervalScale(0.1);
    TRunSite site;
    WriteTestRule(u"ES1"_s, u"测试规则"_s,
                  ElementRule(site, u"el_nolink.html"_s, u"ul.news > li"_s,
                              {ElementField(u"1"_s, u"标题"_s, Element(u"a, span.title"_s)),
                               ElementField(u"2"_s, u"链接"_s, Element(u"a"_s, TElementTake::Attribute, u"href"_s))}));
    auto form = OpenRunWindow(u"ES1"_s);
    // Runs the rule's self-test on the page the opened window's rule points to, and returns the
    // fetched page together with the report.
    const TSelfTestRun run = SelfTestInWindow(*form, QString(), 5, [] { return false; });
    ASSERT_TRUE(run.Page.Got) << run.Page.Problem.toStdString();
    EXPECT_EQ(run.Report.Records, 3);
    ASSERT_EQ(run.Report.Fields.size(), 2);
    EXPECT_EQ(run.Report.Fields[0].Filled, 3);
    // The second news item has no link, so the link field is filled twice and empty once. Its
    // samples are the raw href values, because this rule leaves the absolute flag unset.
    EXPECT_EQ(run.Report.Fields[1].Filled, 2);
    EXPECT_EQ(run.Report.Fields[1].Empty, 1);
    EXPECT_EQ(run.Report.Fields[1].Samples, (QStringList{u"n1.html"_s, u"n3.html"_s}));
    // Passed holds even with the empty link, so one empty value in a field does not fail the
    // self-test here.
    EXPECT_TRUE(run.Report.Passed());
}

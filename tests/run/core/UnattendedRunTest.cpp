// What lets a run go on without a person, decided without a window: paging that got nowhere,
// the limits, the empty rounds, the evidence folder and the rule's self-test.

#include "EvidenceFolder.h"
#include "RuleSelfTest.h"
#include "RunCoreFixture.h"
#include "RunGuard.h"
#include "RunLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using TPage = QList<QStringList>;

// Feeds the pages one after the other; answers for each whether it ended the run as unchanged.
QList<bool> Unchanged(const QList<TPage> &pages)
{
    // Zero for every limit, so only the unchanged-page check can end a run here.
    TRunGuard guard;
    guard.Reset(0, 0, 0);
    QList<bool> ends;
    for (const TPage &page : pages) {
        guard.BeginPage();
        for (const QStringList &record : page)
            guard.Add(record);
        // EndPage answers whether this page's records all equalled the previous page's, which ends
        // the run.
        ends.append(guard.EndPage());
    }
    return ends;
}

} // namespace

TEST(RunGuard, OnlyAPageWhoseRecordsAllEqualThePreviousPagesEndsTheRun)
{
    const TPage a{{u"1"_s, u"x"_s}, {u"2"_s, u"y"_s}};
    const TPage b{{u"3"_s, u"x"_s}, {u"4"_s, u"y"_s}};
    const struct
    {
        const char *Case;
        QList<TPage> Pages;
        QList<bool> Ends;
    } cases[] = {
        {"the same page again", {a, a}, {false, true}},
        {"a new page", {a, b}, {false, false}},
        {"the previous page's records and one more", {a, a + TPage{{u"5"_s, u"z"_s}}}, {false, false}},
        {"fewer records, each equal", {a, a.mid(0, 1)}, {false, false}},
        {"one value differs", {a, TPage{{u"1"_s, u"x"_s}, {u"2"_s, u"Y"_s}}}, {false, false}},
        {"an empty pass between the same pages", {a, {}, a}, {false, false, true}},
        {"empty pages are never the same page", {{}, {}}, {false, false}},
        {"back to a page seen two pages ago", {a, b, a}, {false, false, false}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Unchanged(c.Pages), c.Ends) << c.Case;
}

TEST(RunGuard, RecordsAreHeldOnlyWhileTheyMatchThePreviousPage)
{
    TRunGuard guard;
    guard.Reset(0, 0, 0);
    guard.BeginPage();
    // Add returns true while the records so far match the previous page's, in order.
    EXPECT_FALSE(guard.Add({u"a"_s})) << "the first page has nothing to equal";
    guard.Add({u"b"_s});
    guard.EndPage();
    guard.BeginPage();
    EXPECT_TRUE(guard.Add({u"a"_s}));
    EXPECT_FALSE(guard.Add({u"c"_s}));
    // After one mismatch, a later matching record still returns false.
    EXPECT_FALSE(guard.Add({u"b"_s})) << "once a record differs the page is a new one";
    EXPECT_FALSE(guard.EndPage());
}

TEST(RunGuard, LimitsAndEmptyRounds)
{
    TRunGuard guard;
    // The arguments are a 2-page limit, a 3-record limit and a limit of 2 empty rounds.
    guard.Reset(2, 3, 2);
    EXPECT_FALSE(guard.PageLimitReached(1));
    EXPECT_TRUE(guard.PageLimitReached(2));
    EXPECT_FALSE(guard.RecordKept());
    EXPECT_FALSE(guard.RecordKept());
    // The third kept record reaches the 3-record limit.
    EXPECT_TRUE(guard.RecordKept());
    EXPECT_TRUE(guard.RecordLimitReached());
    // EmptyRound returns the running count of empty rounds.
    EXPECT_EQ(guard.EmptyRound(), 1);
    EXPECT_FALSE(guard.EmptyLimitReached());
    guard.PageYielded();
    EXPECT_EQ(guard.EmptyRound(), 1) << "a page with records starts the count again";
    EXPECT_EQ(guard.EmptyRound(), 2);
    EXPECT_TRUE(guard.EmptyLimitReached());

    // Zero means no limit, so a thousand records and empty rounds reach none of them.
    guard.Reset(0, 0, 0);
    for (int i = 0; i < 1000; ++i) {
        guard.RecordKept();
        guard.EmptyRound();
    }
    EXPECT_FALSE(guard.PageLimitReached(1000000));
    EXPECT_FALSE(guard.RecordLimitReached());
    EXPECT_FALSE(guard.EmptyLimitReached()) << "0 retries without end";
}

TEST(RunLimit, EmptyOrAPositiveWholeNumberAndNothingElse)
{
    const struct
    {
        QString Text;
        bool Valid;
        int Value;
    } cases[] = {
        {u""_s, true, 0},         {u"  "_s, true, 0},     {u"1"_s, true, 1},     {u" 25 "_s, true, 25},
        {u"0"_s, false, 0},       {u"-3"_s, false, 0},    {u"+3"_s, false, 0},   {u"2.5"_s, false, 0},
        {u"1e3"_s, false, 0},     {u"abc"_s, false, 0},   {u"99999999999"_s, false, 0}, {u"１２"_s, false, 0},
    };
    for (const auto &c : cases) {
        // Blank text is valid and means no limit, 0. Anything but plain digits, once spaces are
        // trimmed, is invalid: zero, signs, decimals, exponents, values too large and full-width
        // digits.
        const TRunLimit limit = ReadRunLimit(c.Text);
        EXPECT_EQ(limit.Valid, c.Valid) << c.Text.toStdString();
        EXPECT_EQ(limit.Value, c.Value) << c.Text.toStdString();
    }
    EXPECT_EQ(RunLimitError(u"最大页数"_s, u"0"_s), u"最大页数必须是正整数（留空表示不限），不能是“0”"_s);
}

TEST(EvidenceFolder, PiecesAreNamedByTimeAndReasonAndOnlyTheNewestTwentyStay)
{
    QTemporaryDir results;
    ASSERT_TRUE(results.isValid());
    const TEvidenceFolder folder(results.path());
    const QDateTime start(QDate(2026, 3, 1), QTime(8, 0, 0));
    QStringList made;
    for (int i = 0; i < 25; ++i) {
        // Even pieces carry a reason with a space, slashes and dots; odd ones carry "watchdog".
        // Each is one second later than the last.
        const QString piece = folder.NewPiece(i % 2 ? u"watchdog"_s : u"Empty Page/../x"_s, start.addSecs(i));
        for (const QString &suffix : {u".png"_s, u".html"_s}) {
            QFile file(piece + suffix);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << piece.toStdString();
        }
        made.append(QFileInfo(piece).fileName());
    }
    // Each name is the time to the millisecond, then the reason in lower case. Here "Empty
    // Page/../x" becomes "empty-page----x": the space gives one dash and "/../" gives four, so the
    // reason cannot leave the folder.
    EXPECT_EQ(made.first(), u"20260301-080000-000-empty-page----x"_s);
    EXPECT_EQ(made.at(1), u"20260301-080001-000-watchdog"_s);
    EXPECT_EQ(QFileInfo(folder.Path()).absoluteFilePath(), QDir(results.path()).filePath(u"evidence"_s));

    // The same moment and reason twice: two pieces.
    const QString again = folder.NewPiece(u"watchdog"_s, start.addSecs(1));
    // The same time and reason again gets a "-2" suffix instead of reusing the name.
    EXPECT_EQ(QFileInfo(again).fileName(), u"20260301-080001-000-watchdog-2"_s);

    folder.Prune();
    // Twenty-five pieces minus the five oldest. The later piece has no files and is not among the
    // pieces.
    EXPECT_EQ(folder.Pieces(), made.mid(5));
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files).size(), 40) << "both files of each kept piece";
}

// ---------------------------------------------------------------- the rule's self-test

namespace {

// Four list items, the last with an empty price, plus a next-page link whose id is "next".
const QString ListPage = uR"(<html><body><h1>商品</h1><ul class="list">
<li class="item"><b class="t">Alpha</b> <i class="p">10</i></li>
<li class="item"><b class="t">Beta</b> <i class="p">20</i></li>
<li class="item"><b class="t">Gamma</b> <i class="p">30</i></li>
<li class="item"><b class="t">Delta</b> <i class="p"></i></li>
</ul><p><a href="list2.html" id="next">下一页</a></p></body></html>)"_s;

// The fields go in as the list's comma text. Paging is on, so the next-page identifier is checked
// against the page.
TSelfTestRule Rule(const QString &marker, const std::vector<TFieldRow> &rows)
{
    TSelfTestRule rule;
    rule.Marker = marker;
    rule.Fields = FieldList(rows)->CommaText();
    rule.Paging = true;
    rule.NextPage = u"id=\"next\""_s;
    return rule;
}

const TFieldRow Title{"1", "标题", PageSource, CutMode, "{#start#}<b class=\"t\">{#@#}{#end#}</b>{#@#}"};
const TFieldRow Price{"2", "价格", PageSource, CutMode, "{#start#}<i class=\"p\">{#@#}{#end#}</i>{#@#}"};

} // namespace

TEST(RuleSelfTest, AWorkingRuleReportsEveryFieldWithSamples)
{
    const TSelfTestReport report = SelfTestPage(ListPage, Rule(u"<li class=\"item\">"_s, {Title, Price}), u"x"_s);
    EXPECT_TRUE(report.Passed());
    EXPECT_EQ(report.Records, 4);
    EXPECT_EQ(report.ListItems, 4);
    ASSERT_EQ(report.Fields.size(), 2);
    EXPECT_EQ(report.Fields[0].Name, u"标题"_s);
    EXPECT_EQ(report.Fields[0].Filled, 4);
    // Title is filled in all four records but lists only three samples.
    EXPECT_EQ(report.Fields[0].Samples, (QStringList{u"Alpha"_s, u"Beta"_s, u"Gamma"_s}));
    EXPECT_EQ(report.Fields[1].Filled, 3);
    EXPECT_EQ(report.Fields[1].Empty, 1);
    EXPECT_TRUE(report.Warnings.isEmpty()) << report.Warnings.join(u'\n').toStdString();
    const QString text = SelfTestText(report);
    EXPECT_TRUE(text.contains(u"字段[价格]：有值 3 条，空值 1 条；示例：10 | 20 | 30"_s)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(u"结论：规则可用。"_s));
    // The JSON members start with the pass flag and the two counts, in that order.
    EXPECT_TRUE(SelfTestJsonMembers(report).startsWith(u"\"passed\": true, \"records\": 4, \"list_items\": 4, \"fields\": [{"_s))
        << SelfTestJsonMembers(report).toStdString();
}

TEST(RuleSelfTest, WhatLooksWrongIsWarnedAndAFieldNeverFilledOrNoRecordFails)
{
    const TFieldRow gone{"3", "库存", PageSource, CutMode, "{#start#}<em class=\"stock\">{#@#}{#end#}</em>{#@#}"};
    TSelfTestRule noNext = Rule(u"<li class=\"item\">"_s, {Title});
    noNext.NextPage = u"class=\"pager-next\""_s;
    const struct
    {
        const char *Case;
        TSelfTestRule Rule;
        bool Passed;
        int Records;
        QString Warning;
    } cases[] = {
        {"a field that no longer matches", Rule(u"<li class=\"item\">"_s, {Title, gone}), false, 4,
         u"字段[库存]在4条记录中都没有取到值"_s},
        {"the marker is gone", Rule(u"<div class=\"row\">"_s, {Title, Price}), false, 0,
         u"页面中找不到首记录起始标识：<div class=\"row\">"_s},
        {"the next-page identifier is gone", noNext, true, 4, u"页面中找不到翻页按钮标识：class=\"pager-next\""_s},
        {"fewer records than the list", Rule(u"<i class=\"p\">2"_s, {Price}), true, 1, u"页面中有 4 项，规则只截取到 1 项"_s},
    };
    for (const auto &c : cases) {
        const TSelfTestReport report = SelfTestPage(ListPage, c.Rule, u"x"_s);
        EXPECT_EQ(report.Passed(), c.Passed) << c.Case;
        EXPECT_EQ(report.Records, c.Records) << c.Case;
        EXPECT_TRUE(report.Warnings.contains(c.Warning)) << c.Case << ": " << report.Warnings.join(u'\n').toStdString();
    }

    // Records whose values are all the same: a cut that takes the same text in each record.
    const TFieldRow shop{"5", "店铺", PageSource, CutMode, "{#start#}<s>{#@#}{#end#}</s>{#@#}"};
    const QString shops = u"<ul><li class=\"item\"><s>本店</s> A</li><li class=\"item\"><s>本店</s> B</li>"
                          "<li class=\"item\"><s>本店</s> C</li></ul>"_s;
    // Three records all cut "本店", which triggers the all-values-equal warning with the record
    // count in brackets.
    const TSelfTestReport same = SelfTestPage(shops, Rule(u"<li class=\"item\">"_s, {shop}), u"x"_s);
    EXPECT_EQ(same.Records, 3);
    EXPECT_TRUE(same.Warnings.contains(u"所有[3]条记录的值都相同"_s)) << same.Warnings.join(u'\n').toStdString();
}

/*
 * Checks that proposed and detected cuts give the exact value of every record of a fixture list
 * page. CutEveryRecord cuts as the run's record loop does: it splits the page by the marker and
 * finds the cut's start text in each record. It then cuts from the end of that match with
 * CutValue. A test can then compare a whole column of values, record by record, with values known
 * from the fixture.
 */
#include "CutBounds.h"
#include "ListDetect.h"
#include "PickFixtures.h"
#include "PickProposal.h"
#include "QtPrinters.h"
#include "RecordLoop.h"
#include "TextMatch.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every record's value of a proposed cut, as the run's record loop cuts it: one value per
// record, "-" where the cut finds nothing.
QStringList CutEveryRecord(const QString &page, const QString &marker, const TCutProposal &cut)
{
    QStringList values;
    // Only the proposal's start and end texts are used, which lets the detected rule test build a
    // proposal from a field's two texts alone.
    const TCutBounds bounds{cut.Start, cut.End};
    for (const TRecordSpan &record : SplitRecords(page, marker)) {
        // A view over this record's slice alone, so the start text is never found in a following
        // record.
        const QStringView text = QStringView(page).mid(record.Begin, record.End - record.Begin);
        const TTextMatch at = FindText(text, bounds.StartText);
        // The value starts right after the matched start text. A record without that text yields
        // '-', which the optional-field cases expect.
        values.append(at.Found() ? CutValue(text, at.End(), bounds) : u"-"_s);
    }
    return values;
}

// Expected values come out entity-decoded: the title picked as '&amp;' in the markup yields '&'.
struct TValuesCase
{
    const char *Page;
    const char *Tag;
    const char16_t *Shows;
    TPickValue Value;
    QStringList Expected;   // known from the fixture, record by record
};

void PrintTo(const TValuesCase &c, std::ostream *os)
{
    *os << c.Page << " " << c.Tag << " kind " << int(c.Value);
}

class PickedCut : public ::testing::TestWithParam<TValuesCase>
{
};

TEST_P(PickedCut, YieldsEveryRecordsValueExactly)
{
    const TValuesCase &c = GetParam();
    const TPageTree tree(PickPage(QString::fromLatin1(c.Page)));
    const int node = ElementShowing(tree, QString::fromLatin1(c.Tag), QString::fromUtf16(c.Shows));
    ASSERT_GE(node, 0);
    const TPickProposer proposer(tree);
    const TRecordGroup group = proposer.GroupOf(node);
    // The cut is proposed for the group's own marker, the same marker CutEveryRecord then splits
    // by.
    const TCutProposal cut = proposer.ProposeCut(group, group.Marker, node, c.Value);
    ASSERT_TRUE(cut.Found) << cut.Problem.toStdString();
    // Comparing whole lists checks the count and order of records as well as each value.
    EXPECT_EQ(CutEveryRecord(tree.Source(), group.Marker, cut), c.Expected)
        << cut.Start.toStdString() << " ... " << cut.End.toStdString();
}

// The optional cases pick a value in one record and expect '-' exactly in the records that lack
// the field.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, PickedCut,
    ::testing::Values(
        TValuesCase{"products.html", "a", u"竹制砧板", TPickValue::Text,
                    {u"铸铁炒锅 32cm"_s, u"不锈钢汤锅"_s, u"Ceramic Mug & Saucer"_s, u"竹制砧板"_s,
                     u"Chef's Knife 8\""_s, u"玻璃保鲜盒 三件套"_s}},
        TValuesCase{"products.html", "span", u"68.80", TPickValue::Text,
                    {u"189.00"_s, u"259.50"_s, u"35.00"_s, u"68.80"_s, u"420.00"_s, u"99.90"_s}},
        TValuesCase{"products.html", "a", u"竹制砧板", TPickValue::Link,
                    {u"/item/1.html"_s, u"/item/2.html"_s, u"/item/3.html"_s, u"/item/4.html"_s, u"/item/5.html"_s,
                     u"/item/6.html"_s}},
        TValuesCase{"table.html", "a", u"卷尺 5m", TPickValue::Text,
                    {u"螺丝刀套装"_s, u"电钻"_s, u"卷尺 5m"_s, u"扳手"_s, u"水平仪"_s}},
        TValuesCase{"table.html", "td", u"12.50", TPickValue::Text,
                    {u"45.00"_s, u"399.00"_s, u"12.50"_s, u"28.00"_s, u"66.00"_s}},
        TValuesCase{"optional.html", "span", u"7300", TPickValue::Text,
                    {u"5800"_s, u"6200"_s, u"7300"_s, u"3100"_s, u"4500"_s}},
        TValuesCase{"optional.html", "em", u"95折", TPickValue::Text,
                    {u"-"_s, u"9折"_s, u"95折"_s, u"-"_s, u"-"_s}},
        TValuesCase{"optional.html", "span", u"精装", TPickValue::Text,
                    {u"近地铁"_s, u"-"_s, u"精装"_s, u"-"_s, u"押一付一"_s}},
        TValuesCase{"navfooter.html", "a", u"新公园向市民开放", TPickValue::Text,
                    {u"城市交通新规今日起施行"_s, u"冬季供暖全面启动"_s, u"图书馆延长开放时间"_s, u"新公园向市民开放"_s,
                     u"马拉松报名开始"_s}},
        TValuesCase{"navfooter.html", "span", u"2026-12-03", TPickValue::Text,
                    {u"2026-12-01"_s, u"2026-12-02"_s, u"2026-12-03"_s, u"2026-12-05"_s, u"2026-12-08"_s}}));

TEST(DetectedRule, CutsTheListsKnownValues)
{
    // Every field of the detected rule, cut record by record; the titles and the prices
    // must be among the columns exactly.
    const TPageTree tree(PickPage(u"products.html"_s));
    const TDetectedList list = DetectList(tree);
    ASSERT_TRUE(list.Found);
    QList<QStringList> columns;
    for (const TDetectedField &field : list.Fields) {
        // A default proposal with only the two texts set; CutEveryRecord reads nothing else from
        // it.
        TCutProposal cut;
        cut.Start = field.Start;
        cut.End = field.End;
        columns.append(CutEveryRecord(tree.Source(), list.Marker, cut));
    }
    // contains compares whole columns, so a column passes only if every record's value matches in
    // order; the other detected columns go unchecked.
    EXPECT_TRUE(columns.contains(QStringList{u"铸铁炒锅 32cm"_s, u"不锈钢汤锅"_s, u"Ceramic Mug & Saucer"_s, u"竹制砧板"_s,
                                             u"Chef's Knife 8\""_s, u"玻璃保鲜盒 三件套"_s}));
    EXPECT_TRUE(columns.contains(QStringList{u"189.00"_s, u"259.50"_s, u"35.00"_s, u"68.80"_s, u"420.00"_s, u"99.90"_s}));
    EXPECT_TRUE(columns.contains(QStringList{u"厨具旗舰店1"_s, u"厨具旗舰店2"_s, u"厨具旗舰店3"_s, u"厨具旗舰店4"_s,
                                             u"厨具旗舰店5"_s, u"厨具旗舰店6"_s}));
    // The picture column holds the images' addresses, one per record.
    EXPECT_TRUE(columns.contains(QStringList{u"/img/p1.jpg"_s, u"/img/p2.jpg"_s, u"/img/p3.jpg"_s, u"/img/p4.jpg"_s,
                                             u"/img/p5.jpg"_s, u"/img/p6.jpg"_s}));
}

} // namespace

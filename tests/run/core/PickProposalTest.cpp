/*
 * Tests TPickProposer on fixture list pages. GroupOf puts an element picked by tag and text into a
 * group of repeating records, and the group's marker splits the page through SplitRecords.
 * ProposeCut then proposes start and end texts that cut the picked value out of every record.
 * Offers and ValueNode tell which values an element gives. The last tests cover a marker given by
 * the caller, a field no cut reaches, a page with nothing repeated and SplitRecords on its own.
 */
#include "PickFixtures.h"
#include "QtPrinters.h"
#include "PickProposal.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One pick and the counts expected for it; Records and WithField differ only where some records
// lack the field.
struct TPickCase
{
    const char *Page;
    const char *Tag;
    const char16_t *Shows;  // the picked element's text as the markup holds it
    int Nth;
    TPickValue Value;
    int Records;            // records the proposed marker makes
    int WithField;          // of those, records holding the field
};

// Names a case in test output by page, tag, match number and value kind.
void PrintTo(const TPickCase &c, std::ostream *os)
{
    *os << c.Page << " " << c.Tag << " #" << c.Nth << " kind " << int(c.Value);
}

class PickOnListPage : public ::testing::TestWithParam<TPickCase>
{
};

TEST_P(PickOnListPage, MarkerSplitsTheListAndTheCutFindsTheFieldInEveryRecord)
{
    const TPickCase &c = GetParam();
    const TPageTree tree(PickPage(QString::fromLatin1(c.Page)));
    const int node = ElementShowing(tree, QString::fromLatin1(c.Tag), QString::fromUtf16(c.Shows), c.Nth);
    ASSERT_GE(node, 0);
    const TPickProposer proposer(tree);
    // A level of -1 means no repeating group was found, so every later step needs a group.
    const TRecordGroup group = proposer.GroupOf(node);
    ASSERT_GE(group.Level, 0);
    EXPECT_EQ(group.Records, c.Records) << group.Marker.toStdString();
    // Every record the marker makes must match the group, and splitting the raw source by that
    // marker must give the same count.
    EXPECT_EQ(group.MatchingRecords, c.Records) << group.Marker.toStdString();
    EXPECT_EQ(SplitRecords(tree.Source(), group.Marker).size(), c.Records);

    // The group's own marker is passed back, so the cut is fitted to the records that marker
    // makes.
    const TCutProposal cut = proposer.ProposeCut(group, group.Marker, node, c.Value);
    ASSERT_TRUE(cut.Found) << cut.Problem.toStdString() << " marker " << group.Marker.toStdString();
    EXPECT_EQ(cut.Records, c.Records);
    EXPECT_EQ(cut.WithField, c.WithField) << group.Marker.toStdString();
    // Right must equal Records even for optional fields, where WithField is lower. The start and
    // end texts must carry no outer blanks.
    EXPECT_EQ(cut.Right, c.Records) << cut.Start.toStdString() << " ... " << cut.End.toStdString();
    EXPECT_EQ(cut.Start, cut.Start.trimmed());
    EXPECT_EQ(cut.End, cut.End.trimmed());
}

// Shows is compared with the tree's Text, so entities stay as written, as with '&amp;'. The img
// case uses nth 1 with empty text to take the second image.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, PickOnListPage,
    ::testing::Values(
        TPickCase{"products.html", "a", u"Ceramic Mug &amp; Saucer", 0, TPickValue::Text, 6, 6},
        TPickCase{"products.html", "span", u"35.00", 0, TPickValue::Text, 6, 6},
        TPickCase{"products.html", "div", u"¥35.00", 0, TPickValue::Text, 6, 6},
        TPickCase{"products.html", "a", u"Ceramic Mug &amp; Saucer", 0, TPickValue::Link, 6, 6},
        TPickCase{"products.html", "img", u"", 1, TPickValue::Image, 6, 6},
        TPickCase{"products.html", "a", u"厨具旗舰店4", 0, TPickValue::Text, 6, 6},
        TPickCase{"table.html", "a", u"电钻", 0, TPickValue::Text, 5, 5},
        TPickCase{"table.html", "td", u"399.00", 0, TPickValue::Text, 5, 5},
        TPickCase{"table.html", "a", u"电钻", 0, TPickValue::Link, 5, 5},
        TPickCase{"optional.html", "span", u"上海 浦东 一居室", 0, TPickValue::Text, 5, 5},
        TPickCase{"optional.html", "span", u"精装", 0, TPickValue::Text, 5, 3},
        TPickCase{"optional.html", "em", u"9折", 0, TPickValue::Text, 5, 2},
        TPickCase{"navfooter.html", "a", u"图书馆延长开放时间", 0, TPickValue::Text, 5, 5},
        TPickCase{"navfooter.html", "span", u"2026-12-05", 0, TPickValue::Text, 5, 5}));

TEST(PickProposal, LinksAndImagesOfferTheirAddresses)
{
    const TPageTree tree(PickPage(u"products.html"_s));
    const TPickProposer proposer(tree);
    const int title = ElementShowing(tree, u"a"_s, u"竹制砧板"_s);
    const int price = ElementShowing(tree, u"span"_s, u"68.80"_s);
    // An image shows no text, so it is found as the fourth img with empty text.
    const int image = ElementShowing(tree, u"img"_s, QString(), 3);
    // A link offers its text and its address, a plain span only its text, and an image its address
    // and the picture.
    EXPECT_EQ(proposer.Offers(title), (QList<TPickValue>{TPickValue::Text, TPickValue::Link}));
    EXPECT_EQ(proposer.Offers(price), QList<TPickValue>{TPickValue::Text});
    EXPECT_EQ(proposer.Offers(image), (QList<TPickValue>{TPickValue::Link, TPickValue::Image}));
    // The link around the image is the record's address too.
    EXPECT_EQ(tree.AttributeValue(proposer.ValueNode(image, TPickValue::Link), u"href"), u"/item/4.html"_s);
}

TEST(PickProposal, AFieldNoCutCanReachSaysHowFewRecordsItGetsRight)
{
    // The last cell of a row without classes follows a cell of changing text: every start
    // text either occurs earlier in the row or holds that text.
    const TPageTree tree(PickPage(u"table.html"_s));
    const TPickProposer proposer(tree);
    // The stock cell of the first row, in a table whose rows have no classes.
    const int stock = ElementShowing(tree, u"td"_s, u"120"_s);
    const TRecordGroup group = proposer.GroupOf(stock);
    const TCutProposal cut = proposer.ProposeCut(group, group.Marker, stock, TPickValue::Text);
    EXPECT_EQ(cut.Records, 5);
    // The cut still covers all five records but gets fewer than all of them right.
    EXPECT_LT(cut.Right, cut.Records);
}

TEST(PickProposal, AGivenMarkerIsKeptAndTheCutFitsItsRecords)
{
    // A rule that already has a marker keeps it: the cut is proposed for the records it makes.
    const TPageTree tree(PickPage(u"products.html"_s));
    const TPickProposer proposer(tree);
    const int price = ElementShowing(tree, u"span"_s, u"259.50"_s);
    const TRecordGroup group = proposer.GroupOf(price);
    // A marker unlike the group's own is kept, and the cut is counted over the six records it
    // makes.
    const TCutProposal cut = proposer.ProposeCut(group, u"<div class=\"info\">"_s, price, TPickValue::Text);
    ASSERT_TRUE(cut.Found) << cut.Problem.toStdString();
    EXPECT_EQ(cut.Records, 6);
    EXPECT_EQ(cut.Right, 6);
}

TEST(PickProposal, NothingRepeatsNothingProposed)
{
    const TPageTree tree(u"<html><body><h1>Alone</h1><p>text</p></body></html>"_s);
    const TPickProposer proposer(tree);
    const TRecordGroup group = proposer.GroupOf(ElementShowing(tree, u"h1"_s, u"Alone"_s));
    // With nothing repeated the group's level is -1, and a cut asked for it fails with a stated
    // problem.
    EXPECT_EQ(group.Level, -1);
    const TCutProposal cut = proposer.ProposeCut(group, QString(), ElementShowing(tree, u"h1"_s, u"Alone"_s), TPickValue::Text);
    EXPECT_FALSE(cut.Found);
    EXPECT_FALSE(cut.Problem.isEmpty());
}

TEST(SplitRecordsAt, Marker)
{
    const QString page = u"head<li>a<li>b<li>c"_s;
    // Text before the first marker is no record. Each record runs from just after one marker to
    // the next marker or the page end, given as Begin and End offsets with End excluded.
    const QList<TRecordSpan> records = SplitRecords(page, u"<li>");
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(page.mid(records[0].Begin, records[0].End - records[0].Begin), u"a"_s);
    EXPECT_EQ(page.mid(records[2].Begin, records[2].End - records[2].Begin), u"c"_s);
    // Without the marker in the page, the page is one record.
    EXPECT_EQ(SplitRecords(page, u"<tr>").size(), 1);
}

} // namespace

#include "ListDetect.h"
#include "PickFixtures.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct TDetectCase
{
    const char *Page;
    int Records;
    QStringList Names;      // fields, in record order
    bool HasNextPage;
};

void PrintTo(const TDetectCase &c, std::ostream *os)
{
    *os << c.Page;
}

class DetectOnListPage : public ::testing::TestWithParam<TDetectCase>
{
};

TEST_P(DetectOnListPage, FindsTheMainListAndEveryVisibleField)
{
    const TDetectCase &c = GetParam();
    const TPageTree tree(PickPage(QString::fromLatin1(c.Page)));
    const TDetectedList list = DetectList(tree);
    ASSERT_TRUE(list.Found) << list.Problem.toStdString();
    EXPECT_EQ(list.Records, c.Records) << list.Marker.toStdString();
    EXPECT_EQ(list.Members, c.Records);
    QStringList names;
    for (const TDetectedField &field : list.Fields) {
        names.append(field.Name);
        EXPECT_EQ(field.Right, c.Records) << field.Name.toStdString() << ": " << field.Start.toStdString() << " ... "
                                          << field.End.toStdString();
    }
    EXPECT_EQ(names, c.Names);
    EXPECT_EQ(!list.NextPage.isEmpty(), c.HasNextPage) << list.NextPage.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DetectOnListPage,
    ::testing::Values(
        TDetectCase{"products.html", 6,
                    {u"字段1"_s, u"字段2"_s, u"字段3"_s, u"字段4"_s, u"字段5"_s, u"店铺"_s, u"店铺链接"_s},
                    true},
        // The stock column cannot be reached: no text before it is constant and unique in a
        // row, so no cut finds it and detect leaves it out rather than cut wrong values.
        TDetectCase{"table.html", 5, {u"编号"_s, u"名称"_s, u"名称链接"_s, u"单价"_s}, true},
        TDetectCase{"optional.html", 5, {u"字段1"_s, u"字段2"_s, u"字段3"_s}, true},
        TDetectCase{"navfooter.html", 5, {u"字段1"_s, u"字段2"_s, u"字段3"_s}, true}));

TEST(DetectList, APageWithoutAListSaysSo)
{
    const TDetectedList list = DetectList(TPageTree(u"<html><body><p>only text</p></body></html>"_s));
    EXPECT_FALSE(list.Found);
    EXPECT_FALSE(list.Problem.isEmpty());
}

} // namespace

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
        EXPECT_EQ(field.Right, field.Filled) << field.Name.toStdString() << ": " << field.Start.toStdString() << " ... "
                                             << field.End.toStdString();
    }
    EXPECT_EQ(names.join(u" | "_s).toStdString(), c.Names.join(u" | "_s).toStdString());
    EXPECT_EQ(!list.NextPage.isEmpty(), c.HasNextPage) << list.NextPage.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DetectOnListPage,
    ::testing::Values(
        // Named from the classes, and the shop from its label "店铺："; the title's link is the
        // picture's, so it is not a second field.
        TDetectCase{"products.html", 6,
                    {u"thumb链接"_s, u"thumb图片"_s, u"title"_s, u"num"_s, u"店铺"_s, u"店铺链接"_s}, true},
        // The stock column cannot be reached: no text before it is constant and unique in a
        // row, so no cut finds it and detect leaves it out rather than cut wrong values.
        TDetectCase{"table.html", 5, {u"编号"_s, u"名称"_s, u"名称链接"_s, u"单价"_s}, true},
        // The discount shows in two entries of five: too few to be a field of the list.
        TDetectCase{"optional.html", 5, {u"name"_s, u"rent"_s, u"tag"_s}, true},
        TDetectCase{"navfooter.html", 5, {u"headline"_s, u"headline链接"_s, u"date"_s}, true}));


} // namespace

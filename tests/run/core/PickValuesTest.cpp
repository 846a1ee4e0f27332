
namespace {

TEST(DetectedRule, CutsTheListsKnownValues)
{
    // Every field of the detected rule, cut record by record; the titles and the prices
    // must be among the columns exactly.
    const TPageTree tree(PickPage(u"products.html"_s));
    const TDetectedList list = DetectList(tree);
    ASSERT_TRUE(list.Found);
    QList<QStringList> columns;
    for (const TDetectedField &field : list.Fields) {
        TCutProposal cut;
        cut.Start = field.Start;
        cut.End = field.End;
        columns.append(CutEveryRecord(tree.Source(), list.Marker, cut));
    }
    EXPECT_TRUE(columns.contains(QStringList{u"铸铁炒锅 32cm"_s, u"不锈钢汤锅"_s, u"Ceramic Mug & Saucer"_s, u"竹制砧板"_s,
                                             u"Chef's Knife 8\""_s, u"玻璃保鲜盒 三件套"_s}));
    EXPECT_TRUE(columns.contains(QStringList{u"189.00"_s, u"259.50"_s, u"35.00"_s, u"68.80"_s, u"420.00"_s, u"99.90"_s}));
    EXPECT_TRUE(columns.contains(QStringList{u"厨具旗舰店1"_s, u"厨具旗舰店2"_s, u"厨具旗舰店3"_s, u"厨具旗舰店4"_s,
                                             u"厨具旗舰店5"_s, u"厨具旗舰店6"_s}));
    EXPECT_TRUE(columns.contains(QStringList{u"/img/p1.jpg"_s, u"/img/p2.jpg"_s, u"/img/p3.jpg"_s, u"/img/p4.jpg"_s,
                                             u"/img/p5.jpg"_s, u"/img/p6.jpg"_s}));
}

} // namespace

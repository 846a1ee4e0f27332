#include "DetectFixtures.h"
#include "FieldRules.h"
#include "ListDetect.h"
#include "QtPrinters.h"
#include "RecordLoop.h"
#include "RecordMarker.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Each shape of list markup that real pages have, as a page of our own with the records a
// person reads in it: detection on the page as it is saved, with LF and with CR LF line
// breaks, and the run's record loop over the rule it proposes.

namespace {

TFieldRules RulesOf(const TDetectedList &list)
{
    TFieldRules rules;
    rules.HasCutOrPattern = true;
    for (const TDetectedField &field : list.Fields) {
        TFieldRule rule;
        rule.Kind = TFieldKind::Cut;
        rule.Name = field.Name;
        rule.Cut = TCutBounds{field.Start, field.End};
        rules.Fields.append(rule);
    }
    return rules;
}

// The records the rule collects from page, every field's value in field order.
QList<QStringList> Collect(const QString &page, const TDetectedList &list)
{
    const TFieldRules rules = RulesOf(list);
    TRecordLoop loop(RunTextOf(page, list.ElementKey), list.Marker, rules);
    QList<QStringList> records;
    TCutRecord record;
    while (loop.Next(record) && records.size() < 1000) {
        QStringList values(rules.Fields.size());
        for (const TFieldValue &value : record.Values)
            values[value.Field] = value.Value;
        records.append(values);
    }
    return records;
}

// Records as lines of values apart by " | ", which a failure shows readably.
std::string Lines(const QList<QStringList> &records)
{
    QStringList lines;
    for (const QStringList &record : records)
        lines.append(record.join(u" | "_s));
    return lines.join(u'\n').toStdString();
}

QStringList Names(const TDetectedList &list)
{
    QStringList names;
    for (const TDetectedField &field : list.Fields)
        names.append(field.Name);
    return names;
}

std::string Describe(const TDetectedList &list)
{
    QString text = u"marker "_s + list.Marker + u" element "_s + list.ElementKey;
    for (const TDetectedField &field : list.Fields)
        text += u"\n  "_s + field.Name + u": "_s + field.Start + u" ... "_s + field.End;
    return text.toStdString();
}

class DetectShape : public ::testing::TestWithParam<const char *>
{
};

TEST_P(DetectShape, IsDetectedAndCollectedExactlyWhateverTheLineBreaks)
{
    const TDetectFixture fixture = ReadDetectFixture(QString::fromLatin1(GetParam()));
    ASSERT_FALSE(fixture.Records.isEmpty());
    QList<TDetectedList> lists;
    for (const QString &lineBreak : {u"\n"_s, u"\r\n"_s}) {
        const QString page = WithLineBreaks(fixture.Page, lineBreak);
        const TDetectedList list = DetectList(TPageTree(page));
        ASSERT_TRUE(list.Found) << list.Problem.toStdString();
        EXPECT_EQ(Names(list).join(u" | "_s).toStdString(), fixture.Names.join(u" | "_s).toStdString())
            << Describe(list);
        EXPECT_EQ(Lines(Collect(page, list)), Lines(fixture.Records)) << Describe(list);
        EXPECT_EQ(list.Members, fixture.Records.size());
        EXPECT_EQ(list.Records, fixture.Records.size());
        lists.append(list);
    }
    // A rule made on one copy of the page holds on the other.
    EXPECT_EQ(Lines(Collect(WithLineBreaks(fixture.Page, u"\r\n"_s), lists.at(0))), Lines(fixture.Records));
    EXPECT_EQ(Lines(Collect(WithLineBreaks(fixture.Page, u"\n"_s), lists.at(1))), Lines(fixture.Records));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DetectShape,
                         ::testing::Values("navlist", "rows", "deflist", "twocol", "nested", "upper", "xhtml",
                                           "entities", "lines", "letterrows", "dlindex", "brlinks", "footnav",
                                           "rulefooter", "navbars", "refsections", "codetoc",
                                           "subterms"));

// A link of the same kind below the lines, on no line of its own (a signature), is not one
// of the entries; the rule still reads it after the last entry, as it lies in the same element.
TEST(DetectList, LinksOneUnderAnotherAreTheEntriesNotASignatureBelowThem)
{
    const TDetectFixture fixture = ReadDetectFixture(u"brlinks"_s);
    QString page = fixture.Page;
    page.replace(u"</p></td>"_s, u"</p><p><a href=\"bugs.html\">The maintainers</a></p></td>"_s);
    const TDetectedList list = DetectList(TPageTree(page));
    ASSERT_TRUE(list.Found) << list.Problem.toStdString();
    EXPECT_EQ(list.Members, fixture.Records.size());
    EXPECT_EQ(Names(list), fixture.Names);
    EXPECT_EQ(Lines(Collect(page, list).mid(0, fixture.Records.size())), Lines(fixture.Records)) << Describe(list);
}

TEST(DetectList, SaysWhatItDidNotFind)
{
    struct
    {
        const char *Page;
        TDetectProblem Kind;
    } cases[] = {
        {"<html><body><p>only text</p></body></html>", TDetectProblem::NoList},
        {"just words, no markup", TDetectProblem::NoList},
        // Entries alike, but each only the same text: nothing to take from them.
        {"<ul><li>x</li><li>x</li><li>x</li><li>x</li></ul>", TDetectProblem::NoFields},
    };
    for (const auto &c : cases) {
        const TDetectedList list = DetectList(TPageTree(QString::fromUtf8(c.Page)));
        EXPECT_FALSE(list.Found) << c.Page;
        EXPECT_EQ(int(list.Kind), int(c.Kind)) << c.Page;
        EXPECT_FALSE(list.Problem.isEmpty());
    }
}

// A label before a value names it, and takes no value of its own ("价格： 元" is no name).
TEST(DetectList, FieldsAreNamedFromTheLabelBeforeThem)
{
    QString page = u"<html><body><ul>"_s;
    for (int i = 1; i <= 4; ++i)
        page += u"<li><a href=\"/p/%1\">商品%1</a><p>价格：<b>%2</b> 元</p></li>"_s.arg(i).arg(i * 10 + 2);
    page += u"</ul></body></html>"_s;
    const TDetectedList list = DetectList(TPageTree(page));
    ASSERT_TRUE(list.Found) << list.Problem.toStdString();
    EXPECT_EQ(Names(list).join(u" | "_s).toStdString(), "字段1 | 字段1链接 | 价格");
    EXPECT_EQ(Lines(Collect(page, list)), "商品1 | /p/1 | 12\n商品2 | /p/2 | 22\n商品3 | /p/3 | 32\n商品4 | /p/4 | 42");
}

TEST(DetectList, ShortfallIsSaidOnlyWhenTheRuleCollectsFewerThanTheList)
{
    EXPECT_EQ(ShortfallText(12, 6), u"页面中有 12 项，规则只截取到 6 项"_s);
    EXPECT_TRUE(ShortfallText(12, 12).isEmpty());
}

} // namespace

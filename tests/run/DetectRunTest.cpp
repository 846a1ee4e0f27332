#include "DetectFixtures.h"
#include "ListDetect.h"
#include "QtPrinters.h"
#include "RenderedSource.h"
#include "RunSite.h"

#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Each shape of list markup that real pages have, served as a page of our own: detected on
// the text the browser hands on (as "rules detect URL" and the editor's "自动识别" read it),
// then collected by the run window with the rule proposed.

namespace {

std::unique_ptr<TRunnerFrm> RunRule(const QString &id, const TTestRule &rule)
{
    auto form = StartRun(id, rule);
    EXPECT_TRUE(WaitForLog(*form, u"搜索结束！(T)"_s)) << LogText(*form).toStdString();
    return form;
}

// The run's records, every field's value in field order.
QList<QStringList> Records(TRunnerFrm &form, const QList<TTestField> &fields)
{
    QList<QStringList> records;
    for (qsizetype f = 0; f < fields.size(); ++f) {
        const QStringList column = ColumnValues(form, u"F"_s + fields.at(f).Id);
        for (qsizetype r = 0; r < column.size(); ++r) {
            if (records.size() <= r)
                records.append(QStringList(fields.size()));
            records[r][f] = column.at(r);
        }
    }
    return records;
}

class DetectAndRun : public ::testing::TestWithParam<const char *>
{
};

TEST_P(DetectAndRun, TheProposedRuleCollectsTheRecordsAPersonReads)
{
    SetRunIntervalScale(0.1);
    const QString name = QString::fromLatin1(GetParam());
    const TDetectFixture fixture = ReadDetectFixture(name);
    TRunSite site;
    site.Server.Serve(u"/"_s + name + u".html"_s, fixture.Page.toUtf8());
    const QString url = site.Url(name + u".html"_s);

    const TRenderedSource source = LoadRenderedSource(url);
    ASSERT_TRUE(source.Ok) << source.Error.toStdString();
    const TDetectedList list = DetectList(TPageTree(source.Source));
    ASSERT_TRUE(list.Found) << list.Problem.toStdString();
    EXPECT_EQ(list.Records, list.Members);

    TTestRule rule;
    rule.Url = url;
    rule.WaitTime = u"0"_s;
    rule.FirstRecBS = list.Marker;
    if (!list.ElementKey.isEmpty()) {
        rule.MemoSource = u"2-网页中的某个元素"_s;
        rule.ElementBS = list.ElementKey;
    }
    rule.Fields.clear();
    QStringList names;
    for (qsizetype i = 0; i < list.Fields.size(); ++i) {
        const TDetectedField &field = list.Fields.at(i);
        rule.Fields.append({QString::number(i + 1), field.Name, field.Start, field.End});
        names.append(field.Name);
    }
    EXPECT_EQ(names, fixture.Names);
    auto form = RunRule(u"D-"_s + name, rule);
    EXPECT_EQ(Records(*form, rule.Fields), fixture.Records) << "marker " << list.Marker.toStdString() << " element "
                                                            << list.ElementKey.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DetectAndRun,
                         ::testing::Values("navlist", "rows", "deflist", "twocol", "nested", "upper", "xhtml",
                                           "entities", "lines", "letterrows", "dlindex", "brlinks", "footnav",
                                           "rulefooter", "navbars", "refsections", "codetoc",
                                           "subterms"));

// A marker and a start text stored with CR LF (as the editor stores every line break) find
// the page the browser hands on with LF, served with either.
TEST(DetectAndRun, TextsStoredWithCrLfFindThePage)
{
    SetRunIntervalScale(0.1);
    const TDetectFixture fixture = ReadDetectFixture(u"lines"_s);
    TRunSite site;
    site.Server.Serve(u"/lf.html"_s, WithLineBreaks(fixture.Page, u"\n"_s).toUtf8());
    site.Server.Serve(u"/crlf.html"_s, WithLineBreaks(fixture.Page, u"\r\n"_s).toUtf8());
    for (const QString &page : {u"lf.html"_s, u"crlf.html"_s}) {
        TTestRule rule;
        rule.Url = site.Url(page);
        rule.WaitTime = u"0"_s;
        rule.FirstRecBS = u"<div class=\"change\">\r\n<span"_s;
        rule.Fields = {{u"1"_s, u"ver"_s, u"class=\"ver\">"_s, u"</span>"_s},
                       {u"2"_s, u"说明"_s, u"</span>\r\n<p>"_s, u"</p>\r\n</div>"_s}};
        auto form = RunRule(u"CRLF-"_s + page, rule);
        EXPECT_EQ(Records(*form, rule.Fields), fixture.Records) << page.toStdString();
    }
}

} // namespace

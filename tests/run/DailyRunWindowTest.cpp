// The run window day after day: waiting for the page instead of the clock, collecting only
// new records, and going on from a saved page with "从第N页继续".
#include "DataTable.h"
#include "RunSite.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void Click(QToolButton *button)
{
    ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

// The time stamp of the first log line holding text.
QDateTime LogTime(const TRunnerFrm &form, const QString &text)
{
    for (const QString &line : LogText(form).split(u'\n'))
        if (line.contains(text))
            return QDateTime::fromString(u"20"_s + line.left(21), u"yyyy-MM-dd hh:mm:ss zzz"_s);
    return {};
}

TTestRule PagedListRule(const TRunSite &site)
{
    TTestRule rule;
    rule.Url = site.Url(u"list1.html"_s);
    rule.Paging = true;
    rule.NextPageBS = u"id=\"next\""_s;
    return rule;
}

} // namespace

// At the product's pace: the page shows the text a second after it loaded, and the content
// step starts as soon as the text is there, on the filled page, whatever the waiting time is:
// a waiting time of 0 (as "--wait 0" types it) must not end the wait before the first look.
TEST(DailyRunWindow, WaitForTextStartsTheContentStepAsSoonAsThePageShowsIt)
{
    SetRunIntervalScale(1);
    TRunSite site;
    const struct
    {
        const char *Case;
        QString Id;
        QString WaitTime;
        QString WaitForMax;
        QString Bound;
    } cases[] = {
        {"a waiting time of 10 s", u"W1"_s, u"10"_s, {}, u"10"_s},
        {"a waiting time of 0", u"W2"_s, u"0"_s, {}, u"10"_s},
        {"the rule's own bound", u"W3"_s, u"0"_s, u"4"_s, u"4"_s},
    };
    for (const auto &c : cases) {
        TTestRule rule;
        rule.Url = site.Url(u"late.html"_s);
        rule.WaitFor = u"列表已加载"_s;
        rule.WaitForMax = c.WaitForMax;
        WriteTestRule(c.Id, u"测试规则"_s, rule);
        auto form = OpenRunWindow(c.Id);
        form->edtWaint->setText(c.WaitTime);
        Click(form->btnStart);
        ASSERT_TRUE(WaitForLog(*form, u"搜索结束！(T)"_s, 8000)) << c.Case << LogText(*form).toStdString();

        EXPECT_EQ(ColumnValues(*form, u"F1"_s), (QStringList{u"L-R1"_s, u"L-R2"_s, u"L-R3"_s}))
            << c.Case << LogText(*form).toStdString();
        const QDateTime waiting = LogTime(*form, u"第【1】页等待出现[列表已加载]，最多等待[%1]秒！"_s.arg(c.Bound));
        const QDateTime shown = LogTime(*form, u"页面已出现[列表已加载]，开始提取内容！"_s);
        ASSERT_TRUE(waiting.isValid() && shown.isValid()) << c.Case << LogText(*form).toStdString();
        EXPECT_LE(waiting.msecsTo(shown), 1500) << c.Case;
        EXPECT_LE(waiting.msecsTo(LogTime(*form, u"搜索结束！(T)"_s)), 2000) << c.Case;
        EXPECT_FALSE(LogText(*form).contains(u"提取内容前需要等待"_s)) << c.Case;
        // The wait hands the page over, and nothing else does: had the text in the page's
        // script counted, the step would have found no record yet and come again.
        EXPECT_EQ(LogText(*form).count(u"提取内容开始..."_s), 1) << c.Case << LogText(*form).toStdString();
        form->close();
    }
}

TEST(DailyRunWindow, OnlyNewRecordsStopPagingOnAPageWithoutNews)
{
    SetRunIntervalScale(0.1);
    TRunSite site;
    TTestRule rule = PagedListRule(site);
    rule.OnlyNew = true;
    WriteTestRule(u"N1"_s, u"测试规则"_s, rule);
    auto form = OpenRunWindow(u"N1"_s);
    Click(form->btnStart);
    ASSERT_TRUE(WaitForLog(*form, u"未能找到下一页，搜索结束！Normal!"_s)) << LogText(*form).toStdString();
    EXPECT_EQ(form->cdsMemo->RecordCount(), 9);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->lblCount->text().contains(u"本次新[9]个"_s); }, 3000))
        << form->lblCount->text().toStdString();

    // The same list again: its first page brings nothing new, so paging stops there.
    const int secondPage = site.CountRequests(u"/list2.html"_s);
    Click(form->btnStart);
    ASSERT_TRUE(WaitForLog(*form, u"本页没有新记录，停止翻页！NoNew!"_s)) << LogText(*form).toStdString();
    EXPECT_TRUE(LogText(*form).contains(u"本页新记录[0]条，本次共新记录[0]条。"_s));
    EXPECT_EQ(form->cdsMemo->RecordCount(), 9);
    EXPECT_EQ(site.CountRequests(u"/list2.html"_s), secondPage);
    EXPECT_TRUE(form->btnStart->isEnabled());
}

TEST(DailyRunWindow, StoppedOnPageThreeTheWindowOffersToGoOnThereAlsoAfterItWasClosed)
{
    SetRunIntervalScale(0.1);
    TRunSite site;
    WriteTestRule(u"R1"_s, u"测试规则"_s, PagedListRule(site));
    {
        auto form = OpenRunWindow(u"R1"_s);
        EXPECT_TRUE(form->btnResume->isHidden());
        Click(form->btnStart);
        ASSERT_TRUE(WaitForLog(*form, u"成功跳转到第3页！"_s)) << LogText(*form).toStdString();
        EXPECT_TRUE(form->btnResume->isHidden()) << "offered only between runs";
        Click(form->btnStop);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->btnResume->isVisible(); }, 3000));
        EXPECT_EQ(form->btnResume->text(), u"从第3页继续"_s) << LogText(*form).toStdString();
        form->close();
    }
    auto form = OpenRunWindow(u"R1"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->btnResume->isVisible(); }, 3000));
    EXPECT_EQ(form->btnResume->text(), u"从第3页继续"_s);
    const int firstPage = site.CountRequests(u"/list1.html"_s);
    Click(form->btnResume);
    ASSERT_TRUE(WaitForLog(*form, u"未能找到下一页，搜索结束！Normal!"_s)) << LogText(*form).toStdString();

    EXPECT_EQ(ColumnValues(*form, u"F1"_s), (QStringList{u"P1-R1"_s, u"P1-R2"_s, u"P1-R3"_s, u"P2-R1"_s, u"P2-R2"_s,
                                                         u"P2-R3"_s, u"P3-R1"_s, u"P3-R2"_s, u"P3-R3"_s}));
    EXPECT_EQ(ColumnValues(*form, u"NO"_s).last(), u"000009"_s);
    EXPECT_TRUE(ColumnValues(*form, u"URL"_s).last().startsWith(u"第[3]页["_s));
    EXPECT_EQ(site.CountRequests(u"/list1.html"_s), firstPage);
    // A run that ended normally leaves nothing to go on from.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->btnResume->isHidden(); }, 3000));
}

// Runs that nobody watches, in the real window against the local test site: paging that gets
// nowhere, the limits, a list that the page's script replaces, and the evidence of a failure.

#include "DataTable.h"
#include "EvidenceFolder.h"
#include "ProgramFolder.h"
#include "RunSite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Builds a paging rule for one fixture page of the local site. Next-page links are found by the
// id="next" marker. Every other field keeps TTestRule's defaults, including the single title field
// cut from <b class="t">.
TTestRule PagedRule(const TRunSite &site, const QString &page)
{
    TTestRule rule;
    rule.Url = site.Url(page);
    rule.Paging = true;
    rule.NextPageBS = u"id=\"next\""_s;
    return rule;
}

// Stores the rule under the id with a fixed rule name, then opens the window for that id. The
// write has to come first, because the window is opened by id.
std::unique_ptr<TRunnerFrm> Open(const QString &id, const TTestRule &rule)
{
    WriteTestRule(id, u"测试规则"_s, rule);
    return OpenRunWindow(id);
}

// Presses Start only after checking that the button is enabled, so a window that is not ready
// fails on the button and not later on a log line that never comes.
void Start(TRunnerFrm &form)
{
    ASSERT_TRUE(form.btnStart->isEnabled());
    QTest::mouseClick(form.btnStart, Qt::LeftButton);
}

// The evidence pieces of a rule sit in data/<id>/evidence under the program folder.
// TEvidenceFolder below is given data/<id> and lists these same files.
QString EvidenceFolderOf(const QString &id)
{
    return ProgramFile(u"data/"_s + id + u"/evidence"_s);
}

} // namespace

TEST(RunGuardWindow, PagingThatComesBackToTheSamePageEndsWithoutDuplicates)
{
    SetRunIntervalScale(0.1);
    TRunSite site;
    // Each case has its own rule id, so the two runs share no stored rule and no saved results.
    const struct
    {
        const char *Case;
        QString Id;
        QString Page;
        QStringList Titles;
    } cases[] = {
        {"a next link back to the same page", u"G1"_s, u"sameagain.html"_s, {u"S-R1"_s, u"S-R2"_s}},
        {"a next button that stays on the last page", u"G2"_s, u"lastbutton.html"_s, {u"L-R1"_s, u"L-R2"_s}},
    };
    for (const auto &c : cases) {
        auto form = Open(c.Id, PagedRule(site, c.Page));
        Start(*form);
        // The message that paging got nowhere comes first, then the stop message. The titles must
        // then show each record once, with no copy from the page seen again.
        ASSERT_TRUE(WaitForLog(*form, u"翻页后内容未变化，搜索结束！"_s)) << c.Case << LogText(*form).toStdString();
        ASSERT_TRUE(WaitForLog(*form, u"已停止采集！"_s)) << c.Case;
        EXPECT_EQ(ColumnValues(*form, u"F1"_s), c.Titles) << c.Case;
        // The window must be idle again: not running, and ready for another start.
        EXPECT_FALSE(form->FStartDoing) << c.Case;
        EXPECT_TRUE(form->btnStart->isEnabled()) << c.Case;
        EXPECT_FALSE(form->Timer1_CheckEnd->isActive()) << c.Case << ": no watchdog left behind";
    }
}

TEST(RunGuardWindow, AListReplacedByThePagesScriptIsCollectedPageByPage)
{
    SetRunIntervalScale(0.1);
    TRunSite site;
    auto form = Open(u"G3"_s, PagedRule(site, u"scripted.html"_s));
    Start(*form);
    // The run ends only when no next link is found, after three lists of two records each.
    ASSERT_TRUE(WaitForLog(*form, u"未能找到下一页，搜索结束！Normal!"_s)) << LogText(*form).toStdString();
    EXPECT_EQ(ColumnValues(*form, u"F1"_s),
              (QStringList{u"J1-R1"_s, u"J1-R2"_s, u"J2-R1"_s, u"J2-R2"_s, u"J3-R1"_s, u"J3-R2"_s}));
    // The script replaces the list twice without loading a page, so the window must notice the
    // missing reload and read the source again once per turn. The single request for the page
    // shows that no reload happened.
    EXPECT_EQ(LogText(*form).count(u"翻页后页面未重新加载，重新读取页面源码！"_s), 2);
    EXPECT_EQ(site.CountRequests(u"/scripted.html"_s), 1);
}

TEST(RunGuardWindow, TheRulesLimitsShowInTheBoxesWhereTheRunOverridesThem)
{
    SetRunIntervalScale(0.1);
    TRunSite site;
    // Each list page holds three records, as the counts below assume: two pages give 6 records,
    // and a limit of 4 ends inside page 2.
    TTestRule rule = PagedRule(site, u"list1.html"_s);
    rule.MaxPages = u"2"_s;
    auto byPages = Open(u"G4"_s, rule);
    // The rule's page limit shows in its box, and the empty record limit leaves its box empty.
    EXPECT_EQ(byPages->edtMaxPages->text(), u"2"_s);
    EXPECT_EQ(byPages->edtMaxRecords->text(), QString());
    // Each caption stands next to its own box, however wide the window.
    byPages->resize(1400, 800);
    QCoreApplication::processEvents();
    for (const auto &[label, box] : {std::pair{byPages->lblMaxPages, byPages->edtMaxPages},
                                     std::pair{byPages->lblMaxRecords, byPages->edtMaxRecords}}) {
        // Where the caption's text ends, whatever width its label was given.
        const int captionEnd = label->mapTo(byPages.get(), QPoint(label->sizeHint().width(), 0)).x();
        // The gap from the end of the caption's text to the start of its box may be at most 12
        // pixels.
        EXPECT_LE(box->mapTo(byPages.get(), QPoint(0, 0)).x() - captionEnd, 12) << label->text().toStdString();
    }
    Start(*byPages);
    ASSERT_TRUE(WaitForLog(*byPages, u"已达到设定的最大页数，搜索结束！"_s)) << LogText(*byPages).toStdString();
    EXPECT_EQ(byPages->cdsMemo->RecordCount(), 6);
    // The page limit of 2 stops the run before the third page is ever requested.
    EXPECT_EQ(site.CountRequests(u"/list3.html"_s), 0);
    byPages->close();
    byPages.reset();

    // Typed into the run window: the record limit ends the run in the middle of page 2, and
    // the window keeps the rule's page limit of 2 out of the way by a larger one.
    auto byRecords = Open(u"G5"_s, rule);
    QTest::keyClicks(byRecords->edtMaxRecords, u"4"_s);
    byRecords->edtMaxPages->clear();
    // Typing 0, x and 9 into the cleared box leaves only 9: the leading zero and the letter are
    // refused as they are typed.
    QTest::keyClicks(byRecords->edtMaxPages, u"0x9"_s);
    EXPECT_EQ(byRecords->edtMaxPages->text(), u"9"_s) << "only a positive whole number can be typed";
    Start(*byRecords);
    ASSERT_TRUE(WaitForLog(*byRecords, u"已达到设定的最大记录数，搜索结束！"_s)) << LogText(*byRecords).toStdString();
    // Trace: the record limit of 4 takes all three records of page 1 and the first record of page
    // 2. With 9 as the page limit, the pages never end this run.
    EXPECT_EQ(ColumnValues(*byRecords, u"F1"_s), (QStringList{u"P1-R1"_s, u"P1-R2"_s, u"P1-R3"_s, u"P2-R1"_s}));
    byRecords->close();
    byRecords.reset();

    // The results were saved: the window opened again shows them.
    auto again = OpenRunWindow(u"G5"_s);
    EXPECT_EQ(again->cdsMemo->RecordCount(), 4);
}

TEST(RunGuardWindow, APageWithNoRecordLeavesItsEvidenceAndTheNewestTwentyStay)
{
    SetRunIntervalScale(0.1);
    TRunSite site;
    TTestRule rule;
    rule.Url = site.Url(u"empty.html"_s);
    // The marker is there, a record after it is not (a page without its marker is told apart).
    rule.FirstRecBS = u"<p>"_s;
    const QString id = u"G6"_s;
    WriteTestRule(id, u"测试规则"_s, rule);
    // 25 older pieces, one file each.
    const QString folder = EvidenceFolderOf(id);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < 25; ++i) {
        QFile old(QDir(folder).filePath(u"20000101-0000%1-000-old.html"_s.arg(i, 2, 10, QChar(u'0'))));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }

    // OpenRunWindow is called directly because the rule is already stored.
    auto form = OpenRunWindow(id);
    Start(*form);
    // One saved piece logs two paths, its png and its html, so two such log lines mean one piece.
    ASSERT_TRUE(QTest::qWaitFor([&] { return LogText(*form).count(u"已保存现场："_s) == 2; }, RunTimeoutMs))
        << LogText(*form).toStdString();
    EXPECT_TRUE(form->FStartDoing) << "the window goes on retrying, as it always did";
    QTest::mouseClick(form->btnStop, Qt::LeftButton);

    const QStringList pieces = TEvidenceFolder(ProgramFile(u"data/"_s + id)).Pieces();
    // Trace: the 25 old pieces plus the new one make 26. Keeping the newest 20 drops the six
    // oldest, 00 to 05, so the first piece left is 06.
    ASSERT_EQ(pieces.size(), 20);
    EXPECT_EQ(pieces.first(), u"20000101-000006-000-old"_s);
    EXPECT_TRUE(pieces.last().endsWith(u"-empty"_s)) << pieces.last().toStdString();
    const QString png = QDir(folder).filePath(pieces.last() + u".png"_s);
    const QString html = QDir(folder).filePath(pieces.last() + u".html"_s);
    EXPECT_TRUE(LogText(*form).contains(u"已保存现场："_s + png));
    EXPECT_TRUE(LogText(*form).contains(u"已保存现场："_s + html));
    // The png must load as an image, and the html must hold the source of the empty page.
    EXPECT_FALSE(QImage(png).isNull());
    QFile page(html);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(page.readAll()).contains(u"没有记录"_s));
    EXPECT_EQ(LogText(*form).count(u"已保存现场："_s), 2) << "one piece per streak of empty rounds";
}

TEST(RunGuardWindow, AMarkerGoneFromThePagesIsWarnedInRedWhileTheWindowCollectsAsEver)
{
    SetRunIntervalScale(0.1);
    TRunSite site;
    TTestRule rule = PagedRule(site, u"list1.html"_s);
    // No list page contains this marker.
    rule.FirstRecBS = u"<div class=\"gone\">"_s;
    auto form = Open(u"G7"_s, rule);
    Start(*form);
    ASSERT_TRUE(WaitForLog(*form, u"未能找到下一页，搜索结束！Normal!"_s)) << LogText(*form).toStdString();
    // Each page is one record from its start, as the record loop has it without a marker.
    EXPECT_EQ(ColumnValues(*form, u"F1"_s), (QStringList{u"P1-R1"_s, u"P2-R1"_s, u"P3-R1"_s}));
    const QString warning = u"首记录起始标识在本页中没有找到：<div class=\"gone\">"_s;
    // The warning is logged once per page, so three times in all.
    EXPECT_EQ(CountInLog(*form, warning), 3);
    // Every log line must be red exactly when it carries the warning. Only the format of each
    // line's first fragment is looked at.
    for (QTextBlock line = form->mmLog->document()->begin(); line.isValid(); line = line.next()) {
        const bool red = line.begin().fragment().charFormat().foreground().color() == QColor(Qt::red);
        EXPECT_EQ(red, line.text().contains(warning)) << line.text().toStdString();
    }
    const QStringList pieces = TEvidenceFolder(ProgramFile(u"data/G7"_s)).Pieces();
    ASSERT_EQ(pieces.size(), 1) << "evidence once a run";
    EXPECT_TRUE(pieces.first().endsWith(u"-marker-missing"_s)) << pieces.first().toStdString();
}

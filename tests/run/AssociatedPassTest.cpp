#include "DataTable.h"
#include "QtPrinters.h"
#include "RunSite.h"

#include <QAbstractItemModel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// A list of ten records whose links lead to detail pages: the main window collects the list,
// then its associated-value pass runs the detail rule once per row in the associated window.
// Everything goes through the real windows and the real browser against the local site.

namespace {

constexpr int Records = 10;
const QString DetailRuleId = u"DETAIL"_s;

QString DetailPath(int record)
{
    return u"/detail/"_s + QString::number(record) + u".html"_s;
}

QByteArray DetailPage(int record)
{
    const QString n = QString::number(record);
    return (u"<html><body><h1>详情</h1><div class=\"rec\"><b class=\"n\">名称"_s + n + u"</b><i class=\"a\">作者"_s + n
            + u"</i><u class=\"p\">价格"_s + n + u"</u></div></body></html>"_s)
        .toUtf8();
}

const QByteArray NoRecordPage = "<html><body><h1>详情</h1><p>没有找到记录</p></body></html>";

// The list links to every detail page twice: by its full address and by its number alone.
void ServeListAndDetails(TRunSite &site)
{
    QString list = u"<html><body><h1>列表</h1>"_s;
    for (int record = 1; record <= Records; ++record)
        list += u"<div class=\"rec\"><b class=\"t\">记录"_s + QString::number(record) + u"</b> <a class=\"d\" href=\""_s
            + site.Url(DetailPath(record).mid(1)) + u"\">详情</a> <s class=\"k\">"_s + QString::number(record)
            + u"</s></div>"_s;
    site.Server.Serve(u"/list.html"_s, (list + u"</body></html>"_s).toUtf8());
    for (int record = 1; record <= Records; ++record)
        site.Server.Serve(DetailPath(record), DetailPage(record));
}

TTestField Field(const QString &id, const QString &name, const QString &front, const QString &back,
                 const QString &ruleId = QString())
{
    return {id, name, front, back, u"1-文本"_s, u"0"_s, ruleId};
}

const TTestField TitleField = Field(u"1"_s, u"标题"_s, u"<b class=\"t\">"_s, u"</b>"_s);

// Fields whose associated rule is the detail rule.
TTestField LinkField(const QString &id, const QString &name)
{
    return Field(id, name, u"href=\""_s, u"\""_s, DetailRuleId);
}

TTestField NumberField(const QString &id, const QString &name)
{
    return Field(id, name, u"<s class=\"k\">"_s, u"</s>"_s, DetailRuleId);
}

// A field of the group that takes a later answer column; it cuts nothing from the list.
TTestField FollowerField(const QString &id, const QString &name)
{
    return Field(id, name, u"<no such text>"_s, u"</no>"_s, DetailRuleId);
}

// A page's source is asked for when the page has loaded and must be there when the wait
// ends; the wait is scaled with every other interval, so it is kept long enough for a busy
// machine.
const QString PageWait = u"20"_s;

void WriteDetailRule(const QString &id, const QString &address, const QList<TTestField> &fields)
{
    TTestRule rule;
    rule.Url = address;
    rule.WaitTime = PageWait;
    rule.Fields = fields;
    WriteTestRule(id, u"详情"_s, rule);
}

// The list rule of the running case: a main window keeps its rows in its rule's result
// files, which every case of this program shares.
QString ListRuleId()
{
    return u"LIST-"_s + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
}

void WriteRules(const TRunSite &site, const QString &detailAddress, const QList<TTestField> &listFields)
{
    WriteDetailRule(DetailRuleId, detailAddress,
                    {Field(u"1"_s, u"名称"_s, u"<b class=\"n\">"_s, u"</b>"_s),
                     Field(u"2"_s, u"作者"_s, u"<i class=\"a\">"_s, u"</i>"_s),
                     Field(u"3"_s, u"价格"_s, u"<u class=\"p\">"_s, u"</u>"_s)});

    TTestRule list;
    list.Url = site.Url(u"list.html"_s);
    list.WaitTime = PageWait;
    list.Fields = listFields;
    // One page: the next-page link is missing, so the run ends as the last page of a list does.
    list.Paging = true;
    list.NextPageBS = u"id=\"no-next-page\""_s;
    WriteTestRule(ListRuleId(), u"列表"_s, list);
}

void Click(QToolButton *button)
{
    ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

// Opens the list rule and collects its ten records.
std::unique_ptr<TRunnerFrm> CollectList()
{
    auto form = OpenRunWindow(ListRuleId(), u"列表"_s);
    QTest::mouseClick(form->btnStart, Qt::LeftButton);
    const bool ended = WaitForLog(*form, u"未能找到下一页，搜索结束！Normal!"_s);
    EXPECT_TRUE(ended) << LogText(*form).toStdString();
    EXPECT_EQ(form->cdsMemo->RecordCount(), Records);
    return form;
}

const QString PassDone = u"获取关联值已执行完成！"_s;

// Clicks "获取…" and waits for the pass to end.
void RunPass(TRunnerFrm &form)
{
    const int before = CountInLog(form, PassDone);
    Click(form.btnExeGl);
    // The grid comes back last.
    const bool done = QTest::qWaitFor(
        [&] { return CountInLog(form, PassDone) > before && !form.FStartDoing && form.DBGrid1->isEnabled(); },
        5 * RunTimeoutMs);
    EXPECT_TRUE(done) << LogText(form).toStdString();
    EXPECT_TRUE(form.btnExeGl->isEnabled());
}

QStringList Expected(const QString &prefix)
{
    QStringList values;
    for (int record = 1; record <= Records; ++record)
        values.append(prefix + QString::number(record));
    return values;
}

int DetailRequests(const TRunSite &site)
{
    int count = 0;
    for (int record = 1; record <= Records; ++record)
        count += site.CountRequests(DetailPath(record));
    return count;
}

// Every associated window the main window made.
QList<TRunnerFrm *> AssociatedWindows(TRunnerFrm &form)
{
    return form.findChildren<TRunnerFrm *>(QString(), Qt::FindDirectChildrenOnly);
}

class AssociatedPass : public ::testing::Test
{
protected:
    void SetUp() override { SetRunIntervalScale(0.05); }
    void TearDown() override { SetRunIntervalScale(1); }
    TRunSite Site;
};

} // namespace

TEST_F(AssociatedPass, EveryRowGetsItsOwnDetailFromOneReusedEmbeddedWindow)
{
    ServeListAndDetails(Site);
    WriteRules(Site, u"{VALUE}"_s, {TitleField, LinkField(u"2"_s, u"详情"_s)});
    auto form = CollectList();
    EXPECT_EQ(form->btnExeGl->text(), u"获取详情"_s);
    EXPECT_EQ(ColumnValues(*form, u"F2"_s), QStringList(Records, QString()));

    RunPass(*form);

    EXPECT_EQ(ColumnValues(*form, u"F2"_s), Expected(u"名称"_s));
    EXPECT_EQ(ColumnValues(*form, u"F1"_s), Expected(u"记录"_s)) << "the list's own values stay";
    EXPECT_EQ(DetailRequests(Site), Records) << "one associated run per row";

    const QString log = LogText(*form);
    const QString firstLink = Site.Url(DetailPath(1).mid(1));
    EXPECT_TRUE(log.contains(u"第 1 / 10 行"_s));
    EXPECT_TRUE(log.contains(u"第 10 / 10 行"_s));
    EXPECT_TRUE(log.contains(u"正在处理关联值为["_s + firstLink + u"]的规则！"_s));
    EXPECT_TRUE(log.contains(u"该关联规则返回值为：名称10"_s));
    EXPECT_EQ(CountInLog(*form, u"该关联规则返回值为："_s), Records);
    EXPECT_EQ(form->cdsMemo->RecNo(), 0) << "the table is back on its first row";

    // One associated window, reused for every row, shown on the page of its log.
    const QList<TRunnerFrm *> windows = AssociatedWindows(*form);
    ASSERT_EQ(windows.size(), 1);
    TRunnerFrm *gl = windows.first();
    EXPECT_EQ(gl, form->FGL_RunnerFrm.data());
    EXPECT_FALSE(gl->FIsMainForm);
    EXPECT_FALSE(gl->FNeedTryWork);
    EXPECT_FALSE(gl->isVisible());
    EXPECT_EQ(gl->FGLValue, Site.Url(DetailPath(Records).mid(1)));
    EXPECT_TRUE(form->Panel_GL_TOP->isAncestorOf(gl->mmLog));
    EXPECT_TRUE(form->Panel_GL_Bottom->isAncestorOf(gl->Panel2));
    EXPECT_TRUE(gl->mmLog->toPlainText().contains(u"搜索结束！(T)"_s)) << "the detail run logs in its own log"
        << gl->mmLog->toPlainText().toStdString();
    EXPECT_FALSE(LogText(*form).contains(u"搜索结束！(T)"_s));

    // Closing gives the associated window its parts back before it goes with the main window.
    QPointer<TRunnerFrm> kept(gl);
    form->close();
    ASSERT_TRUE(kept);
    EXPECT_TRUE(gl->isAncestorOf(gl->mmLog));
    EXPECT_TRUE(gl->isAncestorOf(gl->Panel2));
    EXPECT_TRUE(gl->crm == nullptr || gl->isAncestorOf(gl->crm));
    form.reset();
    EXPECT_FALSE(kept);
}

TEST_F(AssociatedPass, AdjacentFieldsOfOneRuleShareOneRunPerRowAndALowerCaseMarkerIsReplaced)
{
    ServeListAndDetails(Site);
    // The list gives the record number only; the detail rule's address asks for it as "{value}".
    WriteRules(Site, Site.Url(u"detail/"_s) + u"{value}.html"_s,
               {TitleField, NumberField(u"2"_s, u"名称"_s), FollowerField(u"3"_s, u"作者"_s),
                FollowerField(u"4"_s, u"价格"_s)});
    auto form = CollectList();

    RunPass(*form);

    EXPECT_EQ(ColumnValues(*form, u"F2"_s), Expected(u"名称"_s));
    EXPECT_EQ(ColumnValues(*form, u"F3"_s), Expected(u"作者"_s));
    EXPECT_EQ(ColumnValues(*form, u"F4"_s), Expected(u"价格"_s));
    EXPECT_EQ(DetailRequests(Site), Records) << "three fields, one run per row";
    EXPECT_TRUE(LogText(*form).contains(u"正在处理关联值为[7]的规则！"_s));
}

TEST_F(AssociatedPass, TheSameRuleAfterAnotherRuleRunsAgainAndAnsweredRowsArePassedOver)
{
    ServeListAndDetails(Site);
    // The same detail rule twice, separated by a field of another rule: two runs per row.
    WriteDetailRule(u"OTHER"_s, u"{VALUE}"_s, {Field(u"1"_s, u"作者"_s, u"<i class=\"a\">"_s, u"</i>"_s)});
    WriteRules(Site, u"{VALUE}"_s,
               {TitleField, LinkField(u"2"_s, u"详情"_s), Field(u"3"_s, u"作者"_s, u"href=\""_s, u"\""_s, u"OTHER"_s),
                LinkField(u"4"_s, u"再次"_s)});
    auto form = CollectList();

    // Rows answered before the pass are passed over.
    for (int row : {0, 1}) {
        form->cdsMemo->MoveTo(row);
        form->cdsMemo->Edit();
        for (const QString &column : {u"F2"_s, u"F3"_s, u"F4"_s})
            form->cdsMemo->FieldByName(column).SetAsString(u"已有"_s);
        form->cdsMemo->Post();
    }
    RunPass(*form);

    QStringList names = Expected(u"名称"_s);
    QStringList authors = Expected(u"作者"_s);
    names[0] = names[1] = authors[0] = authors[1] = u"已有"_s;
    EXPECT_EQ(ColumnValues(*form, u"F2"_s), names);
    EXPECT_EQ(ColumnValues(*form, u"F3"_s), authors);
    EXPECT_EQ(ColumnValues(*form, u"F4"_s), names);
    EXPECT_EQ(DetailRequests(Site), (Records - 2) * 3) << "two runs of the detail rule and one of the other per row";
    EXPECT_EQ(CountInLog(*form, u"正在处理关联值为["_s), (Records - 2) * 3);
}

TEST_F(AssociatedPass, ADetailWithoutRecordsAnswersHashWhichThePopupItemEmptiesForTheNextPass)
{
    ServeListAndDetails(Site);
    Site.Server.Serve(DetailPath(7), NoRecordPage);
    WriteRules(Site, u"{VALUE}"_s, {TitleField, LinkField(u"2"_s, u"详情"_s)});
    auto form = CollectList();

    RunPass(*form);
    QStringList expected = Expected(u"名称"_s);
    expected[6] = u"#"_s;
    ASSERT_EQ(ColumnValues(*form, u"F2"_s), expected);

    // A second pass leaves "#" alone.
    RunPass(*form);
    EXPECT_EQ(Site.CountRequests(DetailPath(7)), 1);
    EXPECT_EQ(DetailRequests(Site), Records);

    // "#" emptied through the grid's popup item: the next pass runs that row, and only it.
    Site.Server.Serve(DetailPath(7), DetailPage(7));
    const int column = form->cdsMemo->FindColumn(u"F2"_s);
    form->DBGrid1->setCurrentIndex(form->DBGrid1->model()->index(0, column));
    form->r1->trigger();
    EXPECT_EQ(ColumnValues(*form, u"F2"_s).at(6), QString());
    RunPass(*form);

    EXPECT_EQ(ColumnValues(*form, u"F2"_s), Expected(u"名称"_s));
    EXPECT_EQ(Site.CountRequests(DetailPath(7)), 2);
    EXPECT_EQ(DetailRequests(Site), Records + 1);
}

TEST_F(AssociatedPass, StopInTheMiddleKeepsTheAnswersAndTheNextPassCompletesTheRest)
{
    ServeListAndDetails(Site);
    WriteRules(Site, u"{VALUE}"_s, {TitleField, LinkField(u"2"_s, u"详情"_s)});
    auto form = CollectList();

    Click(form->btnExeGl);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountInLog(*form, u"该关联规则返回值为："_s) >= 3; }, 3 * RunTimeoutMs))
        << LogText(*form).toStdString();
    Click(form->btnStop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountInLog(*form, PassDone) == 1 && !form->FStartDoing; }, RunTimeoutMs))
        << LogText(*form).toStdString();
    EXPECT_FALSE(form->FNeedGL);
    EXPECT_FALSE(form->FGL_RunnerFrm->FStartDoing) << "stopping the main run stops the associated one";

    const QStringList afterStop = ColumnValues(*form, u"F2"_s);
    const int answered = int(afterStop.size() - afterStop.count(QString()));
    EXPECT_GE(answered, 3);
    EXPECT_LT(answered, Records);
    for (int row = 0; row < Records; ++row) {
        if (row < answered)
            EXPECT_EQ(afterStop[row], u"名称"_s + QString::number(row + 1));
        else
            EXPECT_EQ(afterStop[row], QString()) << "row " << row << ": answers arrive in row order";
    }
    // Requests counted before the pass; the stopped row's page may still be on its way.
    QList<int> requestsBefore;
    for (int record = 1; record <= Records; ++record)
        requestsBefore.append(Site.CountRequests(DetailPath(record)));

    // The answers are in the rule's results: a window opened again goes on from them.
    form->close();
    form.reset();
    form = OpenRunWindow(ListRuleId(), u"列表"_s);
    ASSERT_EQ(ColumnValues(*form, u"F2"_s), afterStop);
    RunPass(*form);

    EXPECT_EQ(ColumnValues(*form, u"F2"_s), Expected(u"名称"_s));
    for (int row = 0; row < Records; ++row) {
        const int again = Site.CountRequests(DetailPath(row + 1)) - requestsBefore[row];
        if (row < answered)
            EXPECT_EQ(again, 0) << "row " << row << " was answered and is not run again";
        else
            EXPECT_GE(again, 1) << "row " << row;
    }
}

/*
 * Exercises the run window without a real run. It covers layout and captions, how a stored rule
 * shows, the log's stamping, cap and rewriting, password masking, wait seconds, the status line,
 * result columns built from content fields, row numbering, grid sorting, and the clear and test
 * buttons. Each test writes a rule under its own id and opens the window with OpenRunWindow, then
 * adds rows to the result table through AddRow. GridTitles and ShownColumn read the grid's model,
 * which may be sorted, while ColumnValues reads the table. Comparing the two tells display order
 * from stored order.
 */
#include "DataTable.h"
#include "PelMemoryDataSet.h"
#include "QtPrinters.h"
#include "ResultColumns.h"
#include "RecordWriter.h"
#include "RunSite.h"
#include "ScriptError.h"
#include "ScriptedMessages.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Header texts of the grid's model, from left to right.
QStringList GridTitles(TRunnerFrm &form)
{
    QStringList titles;
    QAbstractItemModel *model = form.DBGrid1->model();
    for (int i = 0; i < model->columnCount(); ++i)
        titles.append(model->headerData(i, Qt::Horizontal).toString());
    return titles;
}

// The texts of one column as the grid shows them, in sorted order when a sort is on.
QStringList ShownColumn(TRunnerFrm &form, int column)
{
    QStringList values;
    QAbstractItemModel *model = form.DBGrid1->model();
    for (int row = 0; row < model->rowCount(); ++row)
        values.append(model->index(row, column).data().toString());
    return values;
}

void AddRow(TRunnerFrm &form, const QString &title)
{
    AppendNumberedRow(*form.cdsMemo);
    form.cdsMemo->FieldByName(u"F1"_s).SetAsString(title);
    form.cdsMemo->Post();
}

// A stamped log line: groups of 2, 2 and 2 digits joined by dashes, a space, 2, 2 and 2 digits
// joined by colons, a space, 3 digits and a colon. The message after the stamp is captured as
// group 1.
const QRegularExpression LogLine(u"^\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\d{3}:(.*)$"_s);

} // namespace

TEST(RunWindow, LayoutCaptionsAndTheLoadedRule)
{
    TTestRule rule;
    // Port 1 on the local host; the window only needs an address to show, not one to load.
    rule.Url = u"http://127.0.0.1:1/start.html"_s;
    rule.Hint = u"先登录再采集"_s;
    rule.Login = true;
    rule.Search = true;
    rule.KeyWord = u"图书"_s;
    rule.WaitTime = u"7"_s;
    WriteTestRule(u"R1"_s, u"规则一"_s, rule);
    auto form = OpenRunWindow(u"R1"_s, u"规则一"_s);

    EXPECT_EQ(form->windowTitle(), u"规则一--采集规则运行"_s);
    EXPECT_GE(form->width(), 1100) << "a window with a browser opens wide enough to show the page";
    const QList<std::pair<QToolButton *, QString>> captions{
        {form->btnStart, u"开始"_s}, {form->btnStop, u"停止"_s}, {form->btnExeGl, u"获取关联值"_s},
        {form->btnExp, u"导出"_s}, {form->RzToolButton3, u"清空"_s}, {form->SpeedButton6, u"登录"_s},
        {form->SpeedButton4, u"已登录"_s}};
    for (const auto &[button, caption] : captions) {
        EXPECT_EQ(button->text(), caption);
        EXPECT_TRUE(button->font().bold()) << caption.toStdString();
    }
    EXPECT_FALSE(form->btnStop->isEnabled());
    EXPECT_FALSE(form->btnExp->isEnabled());
    EXPECT_FALSE(form->RzToolButton1->isVisible()) << "the test button is hidden";
    EXPECT_FALSE(form->Edit1->isVisible());
    EXPECT_FALSE(form->StatusBar->isVisible());
    // The four tabs in order: results, log, fetched source and associated-rule log.
    EXPECT_EQ((QStringList{form->RzPageControl1->tabText(0), form->RzPageControl1->tabText(1),
                           form->RzPageControl1->tabText(2), form->RzPageControl1->tabText(3)}),
              (QStringList{u"采集结果"_s, u"采集日志"_s, u"取到的源码"_s, u"关联规则采集日志"_s}));

    EXPECT_TRUE(form->Panel4_Login->isVisible());
    EXPECT_TRUE(form->Panel_Hint->isVisible());
    EXPECT_EQ(form->Panel_Hint->text(), u"先登录再采集"_s);
    EXPECT_EQ(form->edAddress->text(), rule.Url);
    EXPECT_EQ(form->FURL, rule.Url);
    EXPECT_EQ(form->edtKeyWord->text(), u"图书"_s);
    EXPECT_TRUE(form->edtKeyWord->isVisible());
    EXPECT_EQ(form->edtWaint->text(), u"7"_s);
    EXPECT_FALSE(form->FHadLogin) << "a login rule is not logged in";
    EXPECT_EQ(GridTitles(*form), (QStringList{u"序号"_s, u"标题"_s, u"来源地址"_s, u"关键词"_s, u"采集时间"_s}));
    // The result table opens with index Index_1 set.
    EXPECT_EQ(form->cdsMemo->IndexName(), u"Index_1"_s);
    EXPECT_EQ(form->lblCount->text(), u"当前共有[0]个"_s);
    EXPECT_EQ(form->lblState->text(), u"未采集!"_s);
    EXPECT_TRUE(form->Pl_Info->geometry().right() <= form->RzPageControl1->width()) << "the info panel floats at the tabs' end";
}

TEST(RunWindow, LoginPanelKeywordAndHintFollowTheRule)
{
    struct TCase
    {
        bool Login, Search;
        QString KeyWord, Hint;
        bool LoginShown, KeyWordShown, HintShown;
    };
    // Each case gives Login, Search, KeyWord and Hint, then what must show. Trace: the keyword "
    // " with Search on trims to empty, so its box hides. The hint "  " is blank, so it hides even
    // with login on. A keyword without Search is neither shown nor loaded.
    const QList<TCase> cases{
        {false, false, u"图书"_s, QString(), false, false, false},
        {true, false, QString(), u"  "_s, true, false, false},
        {false, true, u"   "_s, u"提示"_s, false, false, true},
        {false, true, u"手机"_s, QString(), false, true, false},
    };
    for (const TCase &c : cases) {
        TTestRule rule;
        rule.Url = u"about:blank"_s;
        rule.Login = c.Login;
        rule.Search = c.Search;
        rule.KeyWord = c.KeyWord;
        rule.Hint = c.Hint;
        WriteTestRule(u"R2"_s, u"规则"_s, rule);
        auto form = OpenRunWindow(u"R2"_s);
        const std::string label = c.KeyWord.toStdString() + "/" + std::to_string(c.Login);
        EXPECT_EQ(form->Panel4_Login->isVisible(), c.LoginShown) << label;
        EXPECT_EQ(form->edtKeyWord->isVisible(), c.KeyWordShown) << label;
        EXPECT_EQ(form->Label3->isVisible(), c.KeyWordShown) << label;
        EXPECT_EQ(form->Panel_Hint->isVisible(), c.HintShown) << label;
        EXPECT_EQ(form->edtKeyWord->text(), c.Search ? c.KeyWord.trimmed() : QString()) << "no search, no keyword";
    }
}

TEST(RunWindow, AnUnknownRuleLeavesTheDesignDefaults)
{
    WriteTestRule(u"R3"_s, u"有"_s, TTestRule{});
    // No rule is stored under this id, so the window keeps its design defaults and takes only its
    // title from the name given.
    auto form = OpenRunWindow(u"NOT-THERE"_s, u"无"_s);
    EXPECT_EQ(form->cdsMemo->ColumnCount(), 0);
    EXPECT_FALSE(form->Panel4_Login->isVisible());
    EXPECT_TRUE(form->FURL.isEmpty());
    EXPECT_EQ(form->windowTitle(), u"无--采集规则运行"_s);
}

TEST(RunWindow, LogLinesAreStampedCappedAndRewritable)
{
    WriteTestRule(u"R4"_s, u"日志"_s, TTestRule{});
    auto form = OpenRunWindow(u"R4"_s);
    form->WriteLog(u"第一行"_s);
    const QRegularExpressionMatch first = LogLine.match(form->mmLog->document()->firstBlock().text());
    ASSERT_TRUE(first.hasMatch()) << form->mmLog->toPlainText().toStdString();
    EXPECT_EQ(first.captured(1), u"第一行"_s);

    // AppendLogLine returns the new line's number: 1 here, after the first line at 0. SetLogLine
    // rewrites that line in place, with a fresh stamp.
    const int progress = form->AppendLogLine();
    EXPECT_EQ(progress, 1);
    form->SetLogLine(progress, u"已获取[3]条记录"_s);
    EXPECT_EQ(LogLine.match(form->mmLog->document()->findBlockByNumber(1).text()).captured(1), u"已获取[3]条记录"_s);
    // A line number past the end of the log changes nothing.
    form->SetLogLine(57, u"不存在的行"_s);
    EXPECT_FALSE(LogText(*form).contains(u"不存在的行"_s)) << "a line that is gone stays gone";
    // A hundred rewrites, from 10 to 1000 records, must leave no undo history behind.
    for (int count = 10; count <= 1000; count += 10)
        form->SetLogLine(progress, u"已获取[%1]条记录"_s.arg(count));
    EXPECT_EQ(form->mmLog->document()->availableUndoSteps(), 0) << "the log kept the rewritten lines' history";

    for (int i = 2; i < 2000; ++i)
        form->WriteLog(u"行"_s + QString::number(i));
    EXPECT_EQ(form->mmLog->blockCount(), 2000);
    form->WriteLog(u"第2001行"_s);
    EXPECT_EQ(form->mmLog->blockCount(), 1) << "the 2001st line empties the log first";
    EXPECT_EQ(LogLine.match(form->mmLog->toPlainText()).captured(1), u"第2001行"_s);
}

TEST(RunWindow, TheLoginPasswordNeverReachesTheLog)
{
    TTestRule rule;
    rule.Login = true;
    rule.Pwd = u"Pw-7x!q"_s;
    WriteTestRule(u"R5"_s, u"密码"_s, rule);
    auto form = OpenRunWindow(u"R5"_s);
    ASSERT_EQ(form->FKey_LoginPwd, u"Pw-7x!q"_s) << "the password is unmasked in memory";
    // A script error thrown inside RunGuarded must be logged as row:column: message, with the
    // password shown as six asterisks. WriteLog must mask every occurrence the same way.
    form->RunGuarded([] { throw TScriptError(TScriptError::TKind::Runtime, 3, 4, u"bad value Pw-7x!q"_s); });
    form->WriteLog(u"user typed Pw-7x!q twice: Pw-7x!q"_s);
    const QString log = LogText(*form);
    EXPECT_FALSE(log.contains(u"Pw-7x!q"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"3:4: bad value ******"_s)) << "the error itself is logged";
    EXPECT_TRUE(log.contains(u"user typed ****** twice: ******"_s));
}

TEST(RunWindow, WaitSecondsAsTheContentStepReadsThem)
{
    WriteTestRule(u"R6"_s, u"等待"_s, TTestRule{});
    auto form = OpenRunWindow(u"R6"_s);
    struct TCase
    {
        QString Box, Answer, BoxAfter;
    };
    // Each case gives the box text, the expected answer and the box text afterwards. Padding zeros
    // or spaces are read through and the box is left as typed. Empty text, letters, a fraction, or
    // 99999999999 (past the 32-bit int range) give 2, and the box is reset to 2.
    const QList<TCase> cases{
        {u"0012"_s, u"12"_s, u"0012"_s},  {u" 5 "_s, u"5"_s, u" 5 "_s}, {u"0"_s, u"0"_s, u"0"_s},
        {QString(), u"2"_s, u"2"_s},      {u"abc"_s, u"2"_s, u"2"_s},   {u"1.5"_s, u"2"_s, u"2"_s},
        {u"99999999999"_s, u"2"_s, u"2"_s},
    };
    for (const TCase &c : cases) {
        form->edtWaint->setText(c.Box);
        EXPECT_EQ(form->GetWaitSeconds(), c.Answer) << c.Box.toStdString();
        EXPECT_EQ(form->edtWaint->text(), c.BoxAfter) << c.Box.toStdString();
    }
}

TEST(RunWindow, StatusLineCountsRowsAndRunTime)
{
    WriteTestRule(u"R7"_s, u"状态"_s, TTestRule{});
    auto form = OpenRunWindow(u"R7"_s);
    AddRow(*form, u"a"_s);
    AddRow(*form, u"b"_s);
    form->FStartDoing = true;
    // 3661 seconds is 1 hour, 1 minute and 1 second.
    form->FStartTime = QDateTime::currentDateTime().addSecs(-3661);
    form->ShowIno();
    EXPECT_EQ(form->lblCount->text(), u"当前共有[2]个"_s);
    EXPECT_EQ(form->lblState->text(), u"已执行[1小时1分1秒]!"_s);
    // Once the run flag is off, the status timer must bring back the idle text within 3 seconds.
    form->FStartDoing = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->lblState->text() == u"未采集!"_s; }, 3000))
        << "the status timer refreshes the line";
}

TEST(RunWindow, ResultColumnsFollowTheContentFields)
{
    TTestRule rule;
    // Field ids 11 to 13 give columns F11 to F13. The image field has type 2 and NoVisible 1. The
    // detail field has a GlValueId, which adds an F13_GL column whose title carries a suffix.
    rule.Fields = {
        {u"11"_s, u"名称"_s, u"<b>"_s, u"</b>"_s},
        {u"12"_s, u"图片"_s, u"<img src=\""_s, u"\""_s, u"2-图片"_s, u"1"_s},
        {u"13"_s, u"详情"_s, u"<a href=\""_s, u"\""_s, u"1-文本"_s, u"0"_s, u"R9"_s},
    };
    WriteTestRule(u"R8"_s, u"列"_s, rule);
    auto form = OpenRunWindow(u"R8"_s);
    QStringList names;
    for (int i = 0; i < form->cdsMemo->ColumnCount(); ++i)
        names.append(form->cdsMemo->ColumnAt(i).Name);
    EXPECT_EQ(names, (QStringList{u"NO"_s, u"F11"_s, u"F12"_s, u"F13"_s, u"F13_GL"_s, u"URL"_s, u"KEYWORD"_s, u"TIME"_s}));
    EXPECT_EQ(GridTitles(*form), (QStringList{u"序号"_s, u"名称"_s, u"图片"_s, u"详情"_s, u"详情_关联值"_s, u"来源地址"_s,
                                              u"关键词"_s, u"采集时间"_s}));
    // The image column is stored as a blob.
    EXPECT_EQ(form->cdsMemo->ColumnAt(2).Type, TColumnType::Blob);
    EXPECT_TRUE(form->DBGrid1->isColumnHidden(2)) << "NOVISIBLE hides the image column";
    EXPECT_FALSE(form->DBGrid1->isColumnHidden(3));
    // Expected widths: 50 for the number column, 160 for the associated-value column at 4, and 230
    // for the time column at 7.
    EXPECT_EQ(form->DBGrid1->columnWidth(0), 50);
    EXPECT_EQ(form->DBGrid1->columnWidth(4), 160);
    EXPECT_EQ(form->DBGrid1->columnWidth(7), 230);
    // The associated button's caption is built from the detail field's name.
    EXPECT_EQ(form->btnExeGl->text(), u"获取详情"_s);
    EXPECT_TRUE(form->btnExeGl->isVisible());
    EXPECT_TRUE(form->RzPageControl1->isTabVisible(3));

    // After mdsMemo->Go(2), FieldColName must give the detail field's column, F13, with the suffix
    // appended when one is passed.
    form->mdsMemo->Go(2);
    EXPECT_EQ(form->FieldColName(QString()), u"F13"_s);
    EXPECT_EQ(form->FieldColName(u"_GL"_s), u"F13_GL"_s);
}

TEST(RunWindow, RowsAreNumberedToSixDigitsAndLongerNumbersKeepTheirs)
{
    // RecordNumber(before) numbers the next row as one more than before, zero-padded to six
    // digits. Trace: 999998 gives 999999, and 999999 gives 1000000, keeping all seven digits.
    const QList<std::pair<int, QString>> cases{
        {0, u"000001"_s}, {6, u"000007"_s}, {999998, u"999999"_s}, {999999, u"1000000"_s}, {1234566, u"1234567"_s}};
    for (const auto &[before, number] : cases)
        EXPECT_EQ(RecordNumber(before), number);

    WriteTestRule(u"R9"_s, u"编号"_s, TTestRule{});
    auto form = OpenRunWindow(u"R9"_s);
    for (int i = 0; i < 7; ++i)
        AddRow(*form, u"x"_s);
    EXPECT_EQ(ColumnValues(*form, u"NO"_s).last(), u"000007"_s);
}

TEST(RunWindow, HashItemEmptiesOnlyHashCellsOfTheSelectedColumn)
{
    WriteTestRule(u"R10"_s, u"井号"_s, TTestRule{});
    auto form = OpenRunWindow(u"R10"_s);
    // From row 0, the titles are a lone '#', a '#' padded with spaces, '#' after a letter, two
    // '#', and an empty title.
    for (const QString &value : {u"#"_s, u" # "_s, u"a#"_s, u"##"_s, QString()})
        AddRow(*form, value);
    form->cdsMemo->MoveTo(2);
    // The current cell is on row 2 in the title column, the same row the table was moved to.
    form->DBGrid1->setCurrentIndex(form->DBGrid1->model()->index(2, 1));
    EXPECT_EQ(form->r1->text(), u"把该列“#”值设置为空"_s);
    form->r1->trigger();
    // The lone '#' and the padded one both end empty; titles that hold more than a single '#' keep
    // their text.
    EXPECT_EQ(ColumnValues(*form, u"F1"_s), (QStringList{QString(), QString(), u"a#"_s, u"##"_s, QString()}));
    EXPECT_EQ(form->cdsMemo->RecNo(), 2) << "the current row is kept";

    // Column 0 is the number column; none of its values is '#', so it is left as it was.
    form->DBGrid1->setCurrentIndex(form->DBGrid1->model()->index(0, 0));
    form->r1->trigger();
    EXPECT_EQ(ColumnValues(*form, u"NO"_s).first(), u"000001"_s) << "another column is left alone";
}

TEST(RunWindow, TheGridTakesNoTypingAndSortsOnTitleClicks)
{
    WriteTestRule(u"R11"_s, u"排序"_s, TTestRule{});
    auto form = OpenRunWindow(u"R11"_s);
    for (const QString &value : {u"b"_s, u"c"_s, u"a"_s})
        AddRow(*form, value);
    form->DBGrid1->setFocus();
    form->DBGrid1->setCurrentIndex(form->DBGrid1->model()->index(0, 1));
    // Keys typed into the grid must not change a cell.
    QTest::keyClicks(form->DBGrid1, u"zz"_s);
    EXPECT_EQ(ColumnValues(*form, u"F1"_s), (QStringList{u"b"_s, u"c"_s, u"a"_s})) << "typed keys are swallowed";

    QHeaderView *header = form->DBGrid1->horizontalHeader();
    ASSERT_GT(header->height(), 10) << "the titles show";
    // A point 5 pixels into the title column's header, half way down.
    const QPoint title(header->sectionViewportPosition(1) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ(ShownColumn(*form, 1), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ(ShownColumn(*form, 1), (QStringList{u"c"_s, u"b"_s, u"a"_s})) << "a second click reverses";
    // The sort is in the view only; the table keeps its insertion order.
    EXPECT_EQ(ColumnValues(*form, u"F1"_s), (QStringList{u"b"_s, u"c"_s, u"a"_s})) << "the table keeps its order";

    // BeginRun must drop the view's sort and the table's index. A title click during the run then
    // no longer sorts, so the new row shows at the end.
    form->BeginRun(u"about:blank"_s);
    EXPECT_EQ(ShownColumn(*form, 1), (QStringList{u"b"_s, u"c"_s, u"a"_s})) << "a run drops the sort";
    EXPECT_TRUE(form->cdsMemo->IndexNames().isEmpty()) << "and the table's index";
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    AddRow(*form, u"0"_s);
    EXPECT_EQ(ShownColumn(*form, 1), (QStringList{u"b"_s, u"c"_s, u"a"_s, u"0"_s})) << "rows show as they arrive";
    form->StopRun();
}

TEST(RunWindow, ClearAsksAndKeepsTheColumns)
{
    TScriptedMessages messages;
    WriteTestRule(u"R12"_s, u"清空"_s, TTestRule{});
    auto form = OpenRunWindow(u"R12"_s);
    AddRow(*form, u"a"_s);
    AddRow(*form, u"b"_s);
    // The No answer comes first: both rows stay, and the confirmation is asked exactly once.
    messages.Answer(TMsgAnswer::No);
    QTest::mouseClick(form->RzToolButton3, Qt::LeftButton);
    EXPECT_EQ(messages.Texts(), QStringList{u"确认要清空吗？"_s});
    EXPECT_EQ(form->cdsMemo->RecordCount(), 2);
    messages.Answer(TMsgAnswer::Yes);
    QTest::mouseClick(form->RzToolButton3, Qt::LeftButton);
    EXPECT_EQ(form->cdsMemo->RecordCount(), 0);
    // Clearing removes the rows but keeps the columns, and the next row is numbered 000001 again.
    EXPECT_EQ(GridTitles(*form), (QStringList{u"序号"_s, u"标题"_s, u"来源地址"_s, u"关键词"_s, u"采集时间"_s}));
    AddRow(*form, u"c"_s);
    EXPECT_EQ(ColumnValues(*form, u"NO"_s), QStringList{u"000001"_s}) << "numbering starts again";
}

TEST(RunWindow, AReusedAssociatedWindowKeepsItsColumnsAndDropsItsRows)
{
    TTestRule rule;
    rule.Url = u"http://127.0.0.1:1/detail.html?id={VALUE}"_s;
    WriteTestRule(u"R13"_s, u"关联"_s, rule);
    auto form = CreateForm<TRunnerFrm>();
    // Opened with the third argument false and no name; the title then has no prefix.
    form->SetParam(u"R13"_s, QString(), false);
    EXPECT_EQ(form->windowTitle(), u"采集规则运行"_s) << "no caption given, none added";
    AddRow(*form, u"a"_s);
    form->edAddress->setText(u"http://127.0.0.1:1/detail.html?id=42"_s);
    // The rule is rewritten with default fields and set again on the same window. The rows go, and
    // five columns remain: NO, F1, URL, KEYWORD and TIME.
    WriteTestRule(u"R13"_s, u"关联"_s, TTestRule{});
    form->SetParam(u"R13"_s, QString(), false);
    EXPECT_EQ(form->cdsMemo->RecordCount(), 0);
    EXPECT_EQ(form->cdsMemo->ColumnCount(), 5);
    EXPECT_EQ(form->edAddress->text(), rule.Url) << "the start address comes back from the box's hint";
}

TEST(RunWindow, TheTestButtonPostsToTheAddressGiven)
{
    TScriptedMessages messages;
    TRunSite site;
    // Echoes the request body behind "got ", so the message shows what was posted.
    site.Server.Handle(u"/echo"_s, [](const THttpRequest &request) {
        THttpReply reply;
        reply.Body = "got " + request.Body;
        return reply;
    });
    WriteTestRule(u"R14"_s, u"测试"_s, TTestRule{});
    auto form = OpenRunWindow(u"R14"_s);
    QList<TValue> probe{TValue(u"http://127.0.0.1:1/"_s), TValue(QString())};
    TValue ignored;
    if (!form->JvInterpreterProgram1GetValue(u"PostData"_s, probe, ignored))
        GTEST_SKIP() << "the host post operation is not there yet";
    // Messages raised by the probe above are dropped, so only the reply to the test button is
    // counted.
    messages.Clear();
    EXPECT_TRUE(form->FTestPostAddress.startsWith(u"http://127.0.0.1:"_s)) << "the product posts nowhere outside";
    // The post is sent to the echo route on the local site.
    form->FTestPostAddress = site.Url(u"echo"_s);
    form->RzToolButton1Click();
    ASSERT_EQ(site.CountRequests(u"/echo"_s), 1);
    EXPECT_EQ(site.Server.FullRequests().last().Method, QByteArray("POST"));
    // One POST request reaches the route, and exactly one message shows the echoed body.
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_TRUE(messages.Texts().first().startsWith(u"got TestStr=Garner"_s)) << messages.Texts().first().toStdString();
}

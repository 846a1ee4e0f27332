// garner-tool run as a scheduled job runs it: a child process without a display, collecting
// from this process's test site.

#include "RunSite.h"
#include "ToolSiteTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each test gets the three-page site from SetUp and stores rules with Put; Tool runs garner-tool
// in a child process, and each TToolResult holds the exit status, standard output, standard error
// and the JSON lines the run printed.
class RunCommandTest : public TToolSiteTest
{
protected:
    void SetUp() override
    {
        // Three pages of 3, 3 and 2 codes, with A3 and A5 on two pages each: 8 records in all and
        // 6 distinct codes, which gives the 6 kept and 2 filtered that the paged test expects.
        ServeRunSite(Server, {{u"A1"_s, u"A2"_s, u"A3"_s}, {u"A3"_s, u"A4"_s, u"A5"_s}, {u"A5"_s, u"A6"_s}});
        Begin(u"Tests"_s, {});
    }

    // A search rule on a page without its search box: the keyword is never typed, so only
    // the watchdog (or the tool) ends the run.
    QString PutStalledRule()
    {
        // The rule is not paged and does not filter; the KEY block asks for shoes to be typed into
        // a box named q and Search to be pressed, and /stall.html has no such box.
        QJsonObject rule = ListRule(u"stalled"_s, Server.Url(u"/stall.html"_s).toString(), false, false);
        rule.insert(u"KEY"_s, QJsonObject{{u"KEY_NEEDKEY"_s, u"1"_s}, {u"Key_key"_s, u"shoes"_s},
                                          {u"Key_bs"_s, u"name=\"q\""_s}, {u"Key_Button"_s, u"Search"_s}});
        return Put(rule);
    }
};

TEST_F(RunCommandTest, PagedListEndsWithoutNextPageAndKeepsItsRecordsForTheNextRun)
{
    const QString id = Put(ListRule(u"paged"_s, Server.Url(u"/list1.html"_s).toString(), true, true));
    // A scale below 1 shortens the run's waits, as the watchdog test relies on; here it keeps
    // three pages quick.
    Tool.SetEnv(u"GARNER_RUN_INTERVAL_SCALE"_s, u"0.2"_s);

    const TToolResult first = Tool.Run({u"run"_s, id, u"--clear"_s, u"--log"_s, Home.File(u"run.log"_s),
                                        u"--export"_s, Home.File(u"out.csv"_s)});
    ASSERT_EQ(first.ExitCode, 0) << first.Err.toStdString();
    ASSERT_EQ(first.JsonLines().size(), 1);
    const QJsonObject line = first.JsonLines().first();
    EXPECT_EQ(line.value(u"rule"_s).toString(), id);
    EXPECT_EQ(line.value(u"name"_s).toString(), u"paged"_s);
    EXPECT_EQ(line.value(u"ended"_s).toString(), u"no-next-page"_s);
    EXPECT_EQ(line.value(u"records"_s).toInt(), 6);
    EXPECT_EQ(line.value(u"filtered"_s).toInt(), 2);
    // All three pages were read: the run followed each next link until list3, which has none.
    EXPECT_EQ(line.value(u"pages"_s).toInt(), 3);
    EXPECT_EQ(line.value(u"export"_s).toString(), Home.File(u"out.csv"_s));
    EXPECT_GT(line.value(u"seconds"_s).toDouble(), 0);

    // The log went to the file, stamped as the window stamps it, and not to standard error.
    const QString log = LogText();
    EXPECT_TRUE(log.contains(u":未能找到下一页，搜索结束！Normal!\n"_s)) << log.toStdString();
    // Without a multiline option ^ matches only at the start of the text, so the log's first line
    // must open with the stamp: three two-digit groups, three more for the time, then three
    // digits.
    EXPECT_TRUE(QRegularExpression(u"^\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\d\\d\\d:"_s).match(log).hasMatch());
    EXPECT_FALSE(first.Err.contains(u"搜索结束"_s));

    // The export: a header of the grid titles and the six records in the order they came.
    QFile csv(Home.File(u"out.csv"_s));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Dropping carriage returns lets CRLF and LF files split the same way, and skipping empty
    // parts drops the trailing newline, so the 7 rows are the header plus the six distinct
    // records.
    const QStringList rows = QString::fromUtf8(csv.readAll()).remove(u'\r').split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 7) << rows.join(u'|').toStdString();
    EXPECT_TRUE(rows.at(0).contains(u"NAME"_s) && rows.at(0).contains(u"CODE"_s)) << rows.at(0).toStdString();
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(rows.at(i).contains(u"Name of A%1"_s.arg(i))) << rows.at(i).toStdString();

    // A second run without --clear reads the saved records: every record is now a duplicate.
    const TToolResult second = Tool.Run({u"run"_s, id});
    ASSERT_EQ(second.ExitCode, 0) << second.Err.toStdString();
    // value(0) gives an empty object when no line was printed, so a missing line fails the checks
    // below instead of indexing past the end.
    const QJsonObject again = second.JsonLines().value(0);
    EXPECT_EQ(again.value(u"records"_s).toInt(), 0);
    // All 8 records read across the three pages match codes the first run saved, so none is kept.
    EXPECT_EQ(again.value(u"filtered"_s).toInt(), 8);
    // value() of a missing key is undefined, not null, so the line must carry export as an
    // explicit null when no --export was given.
    EXPECT_TRUE(again.value(u"export"_s).isNull());
    // Without --log the run log goes to standard error.
    EXPECT_TRUE(second.Err.contains(u"未能找到下一页，搜索结束！Normal!"_s));
}

TEST_F(RunCommandTest, RunThatNeverYieldsEndsByWatchdogOrByTimeout)
{
    const QString id = PutStalledRule();

    Tool.SetEnv(u"GARNER_RUN_INTERVAL_SCALE"_s, u"0.05"_s);
    // With a scale of 0.05 the watchdog fires within the test; status 3 marks a run ended by it.
    const TToolResult watchdog = Tool.Run({u"run"_s, id});
    EXPECT_EQ(watchdog.ExitCode, 3) << watchdog.Err.toStdString();
    EXPECT_EQ(watchdog.JsonLines().value(0).value(u"ended"_s).toString(), u"watchdog"_s);
    EXPECT_TRUE(watchdog.Err.contains(u"超时搜索结束！TimeOut!"_s));

    // At full scale the watchdog is three minutes away; --timeout stops the run first.
    Tool.SetEnv(u"GARNER_RUN_INTERVAL_SCALE"_s, u"1"_s);
    const TToolResult timeout = Tool.Run({u"run"_s, id, u"--timeout"_s, u"2"_s});
    // Status 4 marks a run ended by --timeout, apart from the watchdog's 3.
    EXPECT_EQ(timeout.ExitCode, 4) << timeout.Err.toStdString();
    const QJsonObject line = timeout.JsonLines().value(0);
    EXPECT_EQ(line.value(u"ended"_s).toString(), u"timeout"_s);
    EXPECT_GE(line.value(u"seconds"_s).toDouble(), 2.0);
    // The run stopped at about two seconds, long before the three-minute watchdog would have.
    EXPECT_LT(line.value(u"seconds"_s).toDouble(), 60.0);
    EXPECT_TRUE(timeout.Err.contains(u"已停止采集！"_s));
}

TEST_F(RunCommandTest, WrongCommandLinesAndUnknownRulesRunNothingAndWriteNothing)
{
    const QString id = Put(ListRule(u"paged"_s, Server.Url(u"/list1.html"_s).toString(), true, true));
    const QString noAddress = Put(ListRule(u"no address"_s, QString(), false, false));
    // A snapshot of the program folder, compared after all cases to show that no rejected command
    // line created a log, an export or any other file.
    const QStringList before = QDir(Home.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const struct
    {
        QStringList Args;
        QString Message;
    } cases[] = {
        {{u"run"_s, u"12345678901234567890"_s}, u"no rule has the id 12345678901234567890"_s},
        {{u"run"_s, u"--category"_s, u"Nowhere"_s}, u"no category is named Nowhere"_s},
        {{u"run"_s, Category}, u"no rule has the id"_s},
        {{u"run"_s}, u"RULE_ID"_s},
        {{u"run"_s, id, u"--wait"_s, u"soon"_s}, u"--wait"_s},
        {{u"run"_s, id, u"--timeout"_s, u"0"_s}, u"--timeout"_s},
        {{u"run"_s, id, u"--login-confirm"_s, u"-1"_s}, u"--login-confirm"_s},
        {{u"run"_s, id, u"--export"_s, u"out.doc"_s}, u"--format"_s},
        {{u"run"_s, id, u"--format"_s, u"pdf"_s, u"--export"_s, u"out.csv"_s}, u"--format"_s},
        {{u"run"_s, id, u"--log"_s, Home.File(u"no/such/folder/run.log"_s)}, u"cannot open the log file"_s},
        {{u"run"_s, id, u"--fast"_s}, u"unknown option --fast"_s},
        {{u"run"_s, id, u"--jobs"_s, u"0"_s}, u"--jobs needs a whole number from 1 to 64, not '0'"_s},
        {{u"run"_s, id, u"--jobs"_s, u"65"_s}, u"--jobs needs a whole number from 1 to 64, not '65'"_s},
        {{u"run"_s, id, u"--jobs"_s, u"two"_s}, u"--jobs needs"_s},
        {{u"run"_s, id, u"--shard"_s, u"3/2"_s}, u"--shard needs I/N, whole numbers with 0 <= I < N"_s},
        {{u"run"_s, id, u"--shard"_s, u"x"_s}, u"not 'x'"_s},
        {{u"run"_s, id, u"--shard"_s, u"0/0"_s}, u"--shard needs"_s},
        {{u"run"_s, id, u"--shard"_s, u"-1/2"_s}, u"--shard needs"_s},
        {{u"run"_s, id, u"--shard"_s, u"1/2/3"_s}, u"--shard needs"_s},
        {{u"run"_s, id, u"--shard"_s, u"auto/2"_s}, u"--shard auto/N takes the shard from JOB_COMPLETION_INDEX, which is not set"_s},
        {{u"run"_s, id, u"--wait-for-max"_s, u"0"_s}, u"--wait-for-max needs a positive whole number"_s},
        {{u"run"_s, noAddress}, u"has no start address (没有起始网址)"_s},
    };
    // The category name given as a plain argument is looked up as a rule id, out.doc has no format
    // the tool knows, and auto/2 fails because JOB_COMPLETION_INDEX is not set for the tool here.
    for (const auto &c : cases) {
        const TToolResult result = Tool.Run(c.Args);
        // Every rejected command line exits with 2, names the problem on standard error and prints
        // nothing on standard output.
        EXPECT_EQ(result.ExitCode, 2) << c.Args.join(u' ').toStdString() << "\n" << result.Err.toStdString();
        EXPECT_TRUE(result.Err.contains(c.Message)) << result.Err.toStdString();
        EXPECT_TRUE(result.Out.isEmpty()) << result.Out.toStdString();
    }
    EXPECT_EQ(QDir(Home.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // No case got as far as loading a page: each was refused before the run began.
    EXPECT_TRUE(Server.Requests().isEmpty());
}

TEST_F(RunCommandTest, HomeBeforeTheCommandAndHelpForEveryCommand)
{
    // Only its --home placement is used below; the help calls start the tool directly, with no
    // program folder at all.
    TToolProcess plain(Home.Path());
    for (const QString &command : {u"run"_s, u"rules"_s, u"script"_s}) {
        QProcess process;
        process.start(ToolPath(), {command, u"--help"_s});
        // Help needs no program folder; each command prints its usage on standard output and exits
        // 0.
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << command.toStdString();
        EXPECT_TRUE(QString::fromUtf8(process.readAllStandardOutput()).startsWith(u"usage: garner-tool"_s)) << command.toStdString();
    }
    // TToolProcess puts --home before the command: the category made in SetUp is listed.
    const QString listing = plain.RulesCommand({u"list"_s});
    EXPECT_TRUE(listing.contains(Category)) << listing.toStdString();
}

TEST_F(RunCommandTest, TheProgramFolderMayBeNamedBeforeOrAfterTheCommand)
{
    // Paged but not filtering; --max-pages 1 below limits the run to the three records of list1.
    const QString id = Put(ListRule(u"paged"_s, Server.Url(u"/list1.html"_s).toString(), true, false));
    for (const bool after : {false, true}) {
        // Each command is tried with --home before and after the command word, and the same
        // results are expected both ways.
        Tool.HomeAfterCommand = after;
        const char *order = after ? "COMMAND --home DIR" : "--home DIR COMMAND";
        const TToolResult list = Tool.Run({u"rules"_s, u"list"_s});
        EXPECT_EQ(list.ExitCode, 0) << order << list.Err.toStdString();
        EXPECT_TRUE(list.Out.contains(id)) << order << list.Out.toStdString();
        const TToolResult test = Tool.Run({u"rules"_s, u"test"_s, id, u"--json"_s});
        EXPECT_EQ(test.ExitCode, 0) << order << test.Err.toStdString();
        // Three records, the number list1 holds.
        EXPECT_EQ(test.JsonLines().value(0).value(u"records"_s).toInt(), 3) << order << test.Out.toStdString();
        const TToolResult detect = Tool.Run({u"rules"_s, u"detect"_s, Server.Url(u"/list1.html"_s).toString()});
        EXPECT_EQ(detect.ExitCode, 0) << order << detect.Err.toStdString();
        // Detection on the list page reports a first-record marker, the key ListRule sets by hand.
        EXPECT_TRUE(detect.Out.contains(u"\"MEMO_FIRSTRECBS\""_s)) << order << detect.Out.toStdString();
        const TToolResult run = Tool.Run({u"run"_s, id, u"--clear"_s, u"--max-pages"_s, u"1"_s});
        EXPECT_EQ(run.ExitCode, 0) << order << run.Err.toStdString();
        EXPECT_EQ(run.JsonLines().value(0).value(u"records"_s).toInt(), 3) << order;
        const TToolResult results = Tool.Run({u"results"_s, id, u"--export"_s, Home.File(u"out.csv"_s)});
        EXPECT_EQ(results.ExitCode, 0) << order << results.Err.toStdString();
        // Removing the export checks that it was written and lets the second pass write it afresh.
        EXPECT_TRUE(QFile::remove(Home.File(u"out.csv"_s))) << order;
    }
}

TEST_F(RunCommandTest, AnExportIntoAFolderNotYetThereMakesItAndOneThatCannotBeMadeIsSaidFirst)
{
    const QString id = Put(ListRule(u"paged"_s, Server.Url(u"/list1.html"_s).toString(), true, false));
    // Neither the exports folder nor the folder under it exists yet; the run must make both.
    const QString dated = Home.File(u"exports/2026-12-15/news.csv"_s);
    const TToolResult made = Tool.Run({u"run"_s, id, u"--max-pages"_s, u"1"_s, u"--export"_s, dated});
    ASSERT_EQ(made.ExitCode, 0) << made.Err.toStdString();
    EXPECT_EQ(made.JsonLines().value(0).value(u"export"_s).toString(), dated);
    EXPECT_GT(QFileInfo(dated).size(), 0);

    Home.Write(u"plain.txt"_s, "x");
    // The request count before the refused run; an unchanged count afterwards shows the folder was
    // checked before any page loaded.
    const int requests = Server.Requests().size();
    // plain.txt is a file, so the folder plain.txt/out can never be made.
    const TToolResult refused = Tool.Run({u"run"_s, id, u"--export"_s, Home.File(u"plain.txt/out/news.csv"_s)});
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_TRUE(refused.Err.contains(u"--export: the folder "_s + Home.File(u"plain.txt/out"_s) + u" does not exist and cannot be made"_s))
        << refused.Err.toStdString();
    EXPECT_EQ(Server.Requests().size(), requests) << "said before the run, not after collecting";
}

TEST_F(RunCommandTest, LoginRuleTypesClicksConfirmsAndCollects)
{
    QJsonObject rule = ListRule(u"members"_s, Server.Url(u"/login.html"_s).toString(), false, false);
    // The login fields give each box by its attribute and the text to type into it; the button is
    // found by its id.
    QJsonObject key{{u"KEY_LOGIN"_s, u"1"_s},
                    {u"Key_LoginUserNameBS"_s, u"name=\"user\""_s}, {u"Key_LoginUserName"_s, u"alice"_s},
                    {u"Key_LoginPwdBS"_s, u"name=\"pass\""_s}, {u"Key_LoginPwd"_s, u"s3cret!"_s},
                    {u"Key_LoginPostBS"_s, u"id=\"go\""_s}};
    rule.insert(u"KEY"_s, key);
    const QString id = Put(rule);
    Tool.SetEnv(u"GARNER_RUN_INTERVAL_SCALE"_s, u"0.2"_s);

    const TToolResult result = Tool.Run({u"run"_s, id, u"--login-confirm"_s, u"1"_s});
    ASSERT_EQ(result.ExitCode, 0) << result.Err.toStdString();
    const QJsonObject line = result.JsonLines().value(0);
    // The rule has no PAGE block, so the run ends after the single members page and its one
    // record, M1.
    EXPECT_EQ(line.value(u"ended"_s).toString(), u"single-page"_s);
    EXPECT_EQ(line.value(u"records"_s).toInt(), 1);
    // The button went to the members page with the typed user name and a password of 7 letters.
    EXPECT_TRUE(Server.Requests().contains(u"/members.html?u=alice&p=7"_s)) << Server.Requests().join(u' ').toStdString();
    EXPECT_TRUE(result.Err.contains(u"成功点击登录按钮!"_s));
    // The password appears neither on standard error nor on standard output.
    EXPECT_FALSE(result.Err.contains(u"s3cret"_s));
    EXPECT_FALSE(result.Out.contains(u"s3cret"_s));

    // A login button that is not on the page: the login cannot go on without a person.
    key.insert(u"Key_LoginPostBS"_s, u"id=\"nosuchbutton\""_s);
    rule.insert(u"KEY"_s, key);
    // Each variant is stored as a rule of its own under its own name.
    rule.insert(u"ANAME"_s, u"no button"_s);
    const TToolResult noButton = Tool.Run({u"run"_s, Put(rule)});
    // Status 5 marks a login the tool cannot finish by itself.
    EXPECT_EQ(noButton.ExitCode, 5) << noButton.Err.toStdString();
    EXPECT_TRUE(noButton.Err.contains(u"login button was not found"_s)) << noButton.Err.toStdString();

    // An empty password: refused before the browser starts.
    key.insert(u"Key_LoginPwd"_s, QString());
    key.insert(u"Key_LoginPostBS"_s, u"id=\"go\""_s);
    rule.insert(u"KEY"_s, key);
    rule.insert(u"ANAME"_s, u"no password"_s);
    const int requestsBefore = int(Server.Requests().size());
    const TToolResult noPassword = Tool.Run({u"run"_s, Put(rule)});
    EXPECT_EQ(noPassword.ExitCode, 5) << noPassword.Err.toStdString();
    EXPECT_TRUE(noPassword.Err.contains(u"login password is empty"_s)) << noPassword.Err.toStdString();
    // No request at all: the empty password is caught before the login page is loaded.
    EXPECT_EQ(Server.Requests().size(), requestsBefore);
}

TEST_F(RunCommandTest, AssociatedPassRunsTheDetailRuleForEveryRecord)
{
    // The detail rule's address holds {VALUE}, which is replaced by the value of the list field
    // linked to it.
    QJsonObject detail = ListRule(u"detail"_s, Server.Url(u"/d/"_s).toString() + u"{VALUE}"_s, false, false);
    // DESC cuts the text of the desc paragraph, so the detail page of A1 returns About A1; records
    // begin at the detail div.
    detail.insert(u"MEMO"_s, QJsonArray{QJsonObject{{u"NAME"_s, u"DESC"_s},
                                                    {u"VALUE"_s, u"{#start#}<p class=\"desc\">{#@#}{#end#}</p>{#@#}"_s}}});
    detail.insert(u"MEMO2"_s, QJsonObject{{u"MEMO_SOURCE"_s, u"1-网页"_s},
                                          {u"MEMO_FIRSTRECBS"_s, u"<div class=\"detail\">"_s},
                                          {u"MEMO_WAINTTIME"_s, u"1"_s}});
    const QString detailId = Put(detail);
    QJsonObject list = ListRule(u"list"_s, Server.Url(u"/list1.html"_s).toString(), false, false);
    QJsonArray memo = list.value(u"MEMO"_s).toArray();
    // MORE cuts from href="/d/ to the closing quote, so A1's link gives A1.html and the detail
    // address becomes /d/A1.html; GLVALUE and GLVALUE_ID tie the field to the detail rule.
    memo.append(QJsonObject{{u"NAME"_s, u"MORE"_s}, {u"VALUE"_s, u"{#start#}href=\"/d/{#@#}{#end#}\"{#@#}"_s},
                            {u"GLVALUE"_s, u"detail"_s}, {u"GLVALUE_ID"_s, detailId}});
    list.insert(u"MEMO"_s, memo);
    const QString listId = Put(list);
    Tool.SetEnv(u"GARNER_RUN_INTERVAL_SCALE"_s, u"0.2"_s);

    const TToolResult result = Tool.Run({u"run"_s, listId, u"--associated"_s, u"--log"_s, Home.File(u"run.log"_s)});
    ASSERT_EQ(result.ExitCode, 0) << LogText().toStdString();
    const QJsonObject line = result.JsonLines().value(0);
    EXPECT_EQ(line.value(u"ended"_s).toString(), u"associated-done"_s);
    // The list rule is not paged, so only A1, A2 and A3 from list1 are collected, each followed by
    // one detail run.
    EXPECT_EQ(line.value(u"records"_s).toInt(), 3);
    const QString log = LogText();
    for (const QString &code : {u"A1"_s, u"A2"_s, u"A3"_s}) {
        EXPECT_TRUE(log.contains(u"该关联规则返回值为：About "_s + code)) << log.toStdString();
        EXPECT_TRUE(Server.Requests().contains(u"/d/"_s + code + u".html"_s));
    }

    // The detail rule needs a value: by id it is refused, under --category it is left out.
    const TToolResult direct = Tool.Run({u"run"_s, detailId});
    EXPECT_EQ(direct.ExitCode, 2);
    EXPECT_TRUE(direct.Err.contains(u"runs only as an associated rule"_s)) << direct.Err.toStdString();
}

TEST_F(RunCommandTest, TerminatedRunStopsSavesAndExits130)
{
    QList<QStringList> pages;
    // Thirty pages of two codes each: at most 60 records, so a run stopped partway has fewer.
    for (int p = 0; p < 30; ++p)
        pages.append({u"P%1a"_s.arg(p), u"P%1b"_s.arg(p)});
    // A server of its own, so these 30 pages stay apart from the three pages the fixture's server
    // serves.
    THttpTestServer longSite;
    ServeRunSite(longSite, pages);
    const QString id = Put(ListRule(u"long"_s, longSite.Url(u"/list1.html"_s).toString(), true, false));
    Tool.SetEnv(u"GARNER_RUN_INTERVAL_SCALE"_s, u"0.5"_s);

    Tool.Start({u"run"_s, id, u"--log"_s, Home.File(u"run.log"_s)});
    // Waits up to two minutes for the log to report the move to page 3, by which time pages 1 and
    // 2, four records, have been collected.
    ASSERT_TRUE(TToolProcess::WaitUntil([&] { return LogText().contains(u"成功跳转到第3页！"_s); }, 120000))
        << LogText().toStdString();
    Tool.Terminate();
    const TToolResult result = Tool.Finish();
    // Status 130 marks a run stopped from outside.
    EXPECT_EQ(result.ExitCode, 130) << result.Err.toStdString();
    const QJsonObject line = result.JsonLines().value(0);
    EXPECT_EQ(line.value(u"ended"_s).toString(), u"stopped"_s);
    const int records = line.value(u"records"_s).toInt();
    // At least the four records of pages 1 and 2, and fewer than all 60.
    EXPECT_GE(records, 4);
    EXPECT_LT(records, 60);
    EXPECT_TRUE(LogText().contains(u"已停止采集！"_s));

    // What was collected before the stop was saved: the results command counts it.
    const TToolResult saved = Tool.Run({u"results"_s, id});
    ASSERT_EQ(saved.ExitCode, 0) << saved.Err.toStdString();
    // The results output starts with rows: N, and N must equal the records the line reported, so
    // every collected record was saved before the tool exited.
    EXPECT_TRUE(saved.Out.startsWith(u"rows: %1\n"_s.arg(records))) << saved.Out.toStdString();
}

} // namespace

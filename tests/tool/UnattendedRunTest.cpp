// Scheduled runs that must end by themselves, and the rule's self-test before them: garner-tool
// as a child process against this process's test site.

#include "RunSite.h"
#include "ToolSiteTest.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The three groups of record codes are served as list pages. The limits test's counts bear this
// out: two pages give 3 + 3 = 6 records, and one page gives 3.
class UnattendedRunTest : public TToolSiteTest
{
protected:
    // Every rule these tests put points at Server's addresses, so the site is served before
    // anything else happens. Begin's arguments are taken as they stand.
    void SetUp() override
    {
        ServeRunSite(Server, {{u"A1"_s, u"A2"_s, u"A3"_s}, {u"A4"_s, u"A5"_s, u"A6"_s}, {u"A7"_s, u"A8"_s}});
        Begin(u"Tests"_s, u"0.1"_s);
    }

    // Builds a list rule that starts at /list1.html. An empty maxPages leaves the rule's PAGE
    // settings as ListRule made them. Any other value is stored as a string, such as "2" or "1.5",
    // which lets the refusal test pass a non-whole number unchanged to the store.
    QJsonObject PagedRule(const QString &maxPages = {})
    {
        QJsonObject rule = ListRule(u"paged"_s, Server.Url(u"/list1.html"_s).toString(), true, false);
        // QJsonObject::value returns a copy, so the nested PAGE object is edited and then put
        // back; inserting into the copy alone would leave the rule unchanged.
        if (!maxPages.isEmpty()) {
            QJsonObject page = rule.value(u"PAGE"_s).toObject();
            page.insert(u"PAGE_MAXPAGES"_s, maxPages);
            rule.insert(u"PAGE"_s, page);
        }
        return rule;
    }
};

// A missing value or one that is not an array gives an empty list, so an absent "evidence"
// compares equal to QStringList(). An element that is not a string becomes an empty string.
QStringList Strings(const QJsonValue &array)
{
    QStringList texts;
    for (const QJsonValue &value : array.toArray())
        texts.append(value.toString());
    return texts;
}

} // namespace

// With the rule's limit at 2, the first case ends after 2 pages and 6 records. In the second,
// --max-pages 1 takes precedence over the rule's limit and gives 1 page and 3 records. In the
// third, --max-records 4 stops partway through page 2: 3 records from page 1 plus 1 from page 2.
TEST_F(UnattendedRunTest, LimitsFromTheRuleAndTheCommandLineEndTheRunCleanly)
{
    const QString id = Put(PagedRule(u"2"_s));
    const struct
    {
        const char *Case;
        QStringList Options;
        QString Ended;
        int Records;
        int Pages;
    } cases[] = {
        {"the rule's page limit", {}, u"max-pages"_s, 6, 2},
        {"--max-pages over the rule's", {u"--max-pages"_s, u"1"_s}, u"max-pages"_s, 3, 1},
        {"--max-records", {u"--max-records"_s, u"4"_s}, u"max-records"_s, 4, 2},
    };
    for (const auto &c : cases) {
        // Each case passes --clear, and the export below finds only the last case's 4 records
        // rather than a sum over the three runs.
        const TToolResult result = Tool.Run(QStringList{u"run"_s, id, u"--clear"_s} + c.Options);
        ASSERT_EQ(result.ExitCode, 0) << c.Case << result.Err.toStdString();
        // value(0) gives an empty object when there is no JSON line, so the checks fail instead of
        // reading past the end.
        const QJsonObject line = result.JsonLines().value(0);
        EXPECT_EQ(line.value(u"ended"_s).toString(), c.Ended) << c.Case;
        EXPECT_EQ(line.value(u"records"_s).toInt(), c.Records) << c.Case;
        EXPECT_EQ(line.value(u"pages"_s).toInt(), c.Pages) << c.Case;
        // A run ended by a limit leaves no evidence files, unlike the empty-page and
        // missing-marker endings tested below.
        EXPECT_EQ(Strings(line.value(u"evidence"_s)), QStringList()) << c.Case;
    }
    // The results of the last run were saved.
    const TToolResult saved = Tool.Run({u"results"_s, id, u"--export"_s, Home.File(u"out.csv"_s)});
    ASSERT_EQ(saved.ExitCode, 0) << saved.Err.toStdString();
    QFile csv(Home.File(u"out.csv"_s));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Four matches equal the last case's --max-records 4, not the first case's six, which shows
    // that the saved results come from the last run.
    EXPECT_EQ(QString::fromUtf8(csv.readAll()).count(u"Name of A"_s), 4);
}

// Zero, a negative number, a word, and a non-number for --empty-retries each give exit 2 with no
// JSON line, and the error text names the option that was refused (options.first()).
TEST_F(UnattendedRunTest, ALimitThatIsNotAPositiveWholeNumberIsRefused)
{
    const QString id = Put(PagedRule());
    for (const QStringList &options : {QStringList{u"--max-pages"_s, u"0"_s}, QStringList{u"--max-records"_s, u"-5"_s},
                                       QStringList{u"--max-pages"_s, u"two"_s}, QStringList{u"--empty-retries"_s, u"x"_s}}) {
        const TToolResult result = Tool.Run(QStringList{u"run"_s, id} + options);
        EXPECT_EQ(result.ExitCode, 2) << options.join(u' ').toStdString();
        EXPECT_TRUE(result.JsonLines().isEmpty());
        EXPECT_TRUE(result.Err.contains(options.first())) << result.Err.toStdString();
    }
    // Nor does the rule store take one.
    EXPECT_TRUE(PutRule(Tool, Category, PagedRule(u"1.5"_s)).isEmpty());
}

// A page that yields nothing, and one whose first-record marker is gone (which would otherwise
// be one record holding the whole page), end the scheduled run each with its own ending.
TEST_F(UnattendedRunTest, APageThatYieldsNothingOrLacksItsMarkerEndsTheScheduledRunWithItsEvidence)
{
    const struct
    {
        const char *Case;
        QString Page;
        QString Marker;
        QString Ended;
        QString EndLine;
    } cases[] = {
        {"the marker, no record after it", u"/stall.html"_s, u"<p>"_s, u"empty"_s, u"多次重试后仍未提取到记录，搜索结束！"_s},
        {"the marker gone", u"/list1.html"_s, u"<tr class=\"row\">"_s, u"marker-missing"_s,
         u"多次重试后仍未找到首记录起始标识，搜索结束！"_s},
    };
    for (const auto &c : cases) {
        // Each case builds a fresh rule and replaces only MEMO2's MEMO_FIRSTRECBS. The first
        // case's marker is on a page with no record after it; the second's is missing from
        // /list1.html.
        QJsonObject rule = ListRule(u"changed"_s, Server.Url(c.Page).toString(), true, false);
        QJsonObject memo2 = rule.value(u"MEMO2"_s).toObject();
        memo2.insert(u"MEMO_FIRSTRECBS"_s, c.Marker);
        rule.insert(u"MEMO2"_s, memo2);
        const QString id = Put(rule);
        // --empty-retries 2 sets how many retries come before the run gives up; these endings exit
        // with 6, not 0.
        const TToolResult result = Tool.Run({u"run"_s, id, u"--empty-retries"_s, u"2"_s});
        EXPECT_EQ(result.ExitCode, 6) << c.Case << result.Err.toStdString();
        const QJsonObject line = result.JsonLines().value(0);
        EXPECT_EQ(line.value(u"ended"_s).toString(), c.Ended) << c.Case;
        EXPECT_EQ(line.value(u"records"_s).toInt(), 0) << c.Case;
        const QStringList evidence = Strings(line.value(u"evidence"_s));
        ASSERT_EQ(evidence.size(), 2) << c.Case << result.Err.toStdString();
        // The evidence is ordered: the .png file comes first, then the .html file, both under
        // data/<id>/evidence/ in Home, and each name ends with "-" plus the ending.
        EXPECT_TRUE(evidence.at(0).startsWith(QDir(Home.Path()).filePath(u"data/"_s + id + u"/evidence/"_s)));
        EXPECT_TRUE(evidence.at(0).endsWith(u'-' + c.Ended + u".png"_s)) << evidence.at(0).toStdString();
        EXPECT_TRUE(evidence.at(1).endsWith(u'-' + c.Ended + u".html"_s)) << evidence.at(1).toStdString();
        for (const QString &file : evidence)
            EXPECT_GT(QFileInfo(file).size(), 0) << file.toStdString();
        EXPECT_TRUE(result.Err.contains(c.EndLine)) << c.Case;
        // The line naming the missing marker is expected exactly when the ending is
        // marker-missing: it is present in the second case and absent in the first.
        EXPECT_EQ(result.Err.contains(u"首记录起始标识在本页中没有找到："_s + c.Marker), c.Ended == u"marker-missing"_s)
            << c.Case << result.Err.toStdString();
    }
}

// Three rules are put: one that fits the site, one whose CODE pattern (the expectations show)
// fills no record, and one whose first-record marker is absent from the page.
TEST_F(UnattendedRunTest, TheSelfTestReportsEachFieldAndFailsWhereTheRuleNoLongerFits)
{
    const QString working = Put(PagedRule());
    QJsonObject noField = ListRule(u"field gone"_s, Server.Url(u"/list1.html"_s).toString(), true, false);
    QJsonArray memo = noField.value(u"MEMO"_s).toArray();
    // MEMO entry 1 is the CODE field, as the report's fields.at(1), named "CODE", confirms.
    QJsonObject code = memo.at(1).toObject();
    code.insert(u"VALUE"_s, u"{#start#}<em>{#@#}{#end#}</em>{#@#}"_s);
    memo.replace(1, code);
    noField.insert(u"MEMO"_s, memo);
    const QString fieldGone = Put(noField);
    QJsonObject noMarker = PagedRule();
    QJsonObject memo2 = noMarker.value(u"MEMO2"_s).toObject();
    memo2.insert(u"MEMO_FIRSTRECBS"_s, u"<tr class=\"row\">"_s);
    noMarker.insert(u"MEMO2"_s, memo2);
    const QString markerGone = Put(noMarker);

    // The fitting rule passes with 3 records from its start page, and CODE's samples are A1 to A3.
    // It leaves no evidence, and no data.dat is written.
    const TToolResult ok = Tool.Run({u"rules"_s, u"test"_s, working, u"--json"_s});
    ASSERT_EQ(ok.ExitCode, 0) << ok.Err.toStdString() << ok.Out.toStdString();
    const QJsonObject report = ok.JsonLines().value(0);
    EXPECT_EQ(report.value(u"rule"_s).toString(), working);
    EXPECT_TRUE(report.value(u"passed"_s).toBool());
    EXPECT_EQ(report.value(u"records"_s).toInt(), 3);
    const QJsonArray fields = report.value(u"fields"_s).toArray();
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields.at(1).toObject().value(u"name"_s).toString(), u"CODE"_s);
    EXPECT_EQ(fields.at(1).toObject().value(u"filled"_s).toInt(), 3);
    EXPECT_EQ(Strings(fields.at(1).toObject().value(u"samples"_s)), (QStringList{u"A1"_s, u"A2"_s, u"A3"_s}));
    EXPECT_EQ(Strings(report.value(u"evidence"_s)), QStringList());
    EXPECT_FALSE(QDir(Home.File(u"data/"_s + working)).exists(u"data.dat"_s)) << "the self-test saves nothing";

    // Without --json the report is plain text on stdout. A failed test exits 1, and its output has
    // a warning that names CODE and the 3 records, plus a line that evidence was saved.
    const TToolResult field = Tool.Run({u"rules"_s, u"test"_s, fieldGone});
    EXPECT_EQ(field.ExitCode, 1) << field.Err.toStdString();
    EXPECT_TRUE(field.Out.contains(u"警告：字段[CODE]在3条记录中都没有取到值"_s)) << field.Out.toStdString();
    EXPECT_TRUE(field.Out.contains(u"已保存现场："_s)) << field.Out.toStdString();

    // With the marker gone, no record is found. passed is false, the warning quotes the marker,
    // and two evidence files are listed.
    const TToolResult marker = Tool.Run({u"rules"_s, u"test"_s, markerGone, u"--json"_s});
    EXPECT_EQ(marker.ExitCode, 1) << marker.Err.toStdString();
    const QJsonObject gone = marker.JsonLines().value(0);
    EXPECT_FALSE(gone.value(u"passed"_s).toBool());
    EXPECT_EQ(gone.value(u"records"_s).toInt(), 0);
    EXPECT_TRUE(Strings(gone.value(u"warnings"_s)).contains(u"页面中找不到首记录起始标识：<tr class=\"row\">"_s))
        << marker.Out.toStdString();
    EXPECT_EQ(Strings(gone.value(u"evidence"_s)).size(), 2);

    // A saved page instead of the start address, and the command line's own failures.
    const TToolResult file = Tool.Run({u"rules"_s, u"test"_s, working, u"--page"_s, Home.File(u"none.html"_s)});
    // A --page file that does not exist is a command-line failure (exit 2), not a failed test
    // (exit 1).
    EXPECT_EQ(file.ExitCode, 2);
    // A saved page with one matching record gives 1 record, read from the file instead of the
    // rule's start address.
    Home.Write(u"saved.html"_s, "<ul><li class=\"rec\"><b>Saved</b> <i>S1</i></li></ul>");
    const TToolResult saved = Tool.Run({u"rules"_s, u"test"_s, working, u"--page"_s, Home.File(u"saved.html"_s), u"--json"_s});
    EXPECT_EQ(saved.ExitCode, 0) << saved.Err.toStdString();
    EXPECT_EQ(saved.JsonLines().value(0).value(u"records"_s).toInt(), 1);
    // An unknown rule id and an unknown option both exit with 2.
    EXPECT_EQ(Tool.Run({u"rules"_s, u"test"_s, u"12345"_s}).ExitCode, 2);
    EXPECT_EQ(Tool.Run({u"rules"_s, u"test"_s, working, u"--bogus"_s}).ExitCode, 2);
}

// The login settings give a user name and the password field's marker but no password, so the
// self-test exits 5 and says it needs a person rather than trying to log in.
TEST_F(UnattendedRunTest, ASelfTestOfALoginWithoutPasswordSaysItNeedsAPerson)
{
    QJsonObject rule = ListRule(u"members"_s, Server.Url(u"/login.html"_s).toString(), false, false);
    rule.insert(u"KEY"_s, QJsonObject{{u"KEY_LOGIN"_s, u"1"_s}, {u"Key_LoginUserNameBS"_s, u"name=\"user\""_s},
                                      {u"Key_LoginUserName"_s, u"alice"_s}, {u"Key_LoginPwdBS"_s, u"name=\"pass\""_s},
                                      {u"Key_LoginPostBS"_s, u"id=\"go\""_s}});
    const TToolResult result = Tool.Run({u"rules"_s, u"test"_s, Put(rule)});
    EXPECT_EQ(result.ExitCode, 5) << result.Err.toStdString();
    EXPECT_TRUE(result.Err.contains(u"cannot log in without a person"_s)) << result.Err.toStdString();
}

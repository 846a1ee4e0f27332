/*
 * Runs the rules command-line tool in-process through RunRulesTool, against a temporary home
 * holding MainData.ini and EditorData.ini. mkdir and put print the new node's id. show prints a
 * rule as JSON with the password masked unless asked, and list prints level, type, id and name per
 * node. check prints each problem with its file and place. Round trips are compared byte for byte,
 * and every failing command must leave both files as they were and explain itself on the error
 * stream. The exit status is 2 for usage errors and 1 for data errors.
 */
#include "RulesTool.h"

#include "PelMemoryDataSet.h"
#include "RuleStore.h"
#include "TempHome.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One tool run: its exit status and everything it wrote to the output and error streams.
struct TRun
{
    int Status;
    QString Out;
    QString Err;
};

// Feeds input through an in-memory buffer as standard input. Both streams are flushed before the
// strings are returned, because QTextStream buffers what it writes.
TRun Tool(const QStringList &args, const QByteArray &input = {})
{
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    QByteArray inBytes = input;
    QBuffer in(&inBytes);
    in.open(QIODevice::ReadOnly);
    const int status = RunRulesTool(args, outStream, errStream, in);
    outStream.flush();
    errStream.flush();
    return {status, out, err};
}

// A rule exercising the conversions: a name with a space, a padded test URL, and sub-key names in
// mixed case. It also has a boolean flag, a keyword with CRLF, a column named by lower-case name,
// fixed data naming a missing associated rule, and the password pw.
const QByteArray RuleJsonText = R"({
  "ANAME": "新闻 列表",
  "URL": {"URL_URL": "http://example.com/news", "URL_TEST": " http://t/ "},
  "KEY": {"KEY_LOGIN": "1", "KEY_NEEDKEY": true, "Key_key": "两行\r\n关键词", "Key_LoginPwd": "pw"},
  "MEMO": [
    {"NAME": "标题", "VALUE": "{#start#}<h1>{#@#}{#end#}</h1>{#@#}", "FTREP": "1"},
    {"name": "作者", "LYSTYLE": "2-固定数据", "VALUE": "me", "GLVALUE_ID": "dangling"}
  ],
  "MEMO2": {"MEMO_SOURCE": "1-网页", "MEMO_WAINTTIME": "3"},
  "PAGE": {"PAGE_NEEDGOPAGE": "1", "PAGE_GOPAGEBS": "下一页", "PAGE_TYPE": "1-通过点击按钮"},
  "MAININFO1": "提示"
})";

} // namespace

TEST(RulesTool, PutShowPutGivesTheSameFiles)
{
    TTempHome home;
    const TRun mkdir = Tool({u"mkdir"_s, u"站点 A"_s});
    ASSERT_EQ(mkdir.Status, 0) << mkdir.Err.toStdString();
    // mkdir prints the category's id followed by a line end, so the output is trimmed.
    const QString category = mkdir.Out.trimmed();
    const TRun put = Tool({u"put"_s, u"--parent"_s, category, u"-"_s}, RuleJsonText);
    ASSERT_EQ(put.Status, 0) << put.Err.toStdString();
    const QString id = put.Out.trimmed();
    EXPECT_EQ(id.size(), 20);
    const QByteArray treeAfterPut = home.Read(u"MainData.ini"_s);
    const QByteArray storeAfterPut = home.Read(u"EditorData.ini"_s);

    const TRun show = Tool({u"show"_s, id});
    ASSERT_EQ(show.Status, 0) << show.Err.toStdString();
    // The password is shown as six asterisks. The keyword's CRLF is shown escaped, and the second
    // column is numbered 02. Fixed data gets an empty extraction mode, and the dangling associated
    // rule leaves GLVALUE_ID empty.
    EXPECT_TRUE(show.Out.contains(u"\"Key_LoginPwd\": \"******\""_s)) << show.Out.toStdString();
    EXPECT_TRUE(show.Out.contains(u"\"Key_key\": \"两行\\r\\n关键词\""_s)) << "decoded as the editor shows it";
    EXPECT_TRUE(show.Out.contains(u"\"NO\": \"02\""_s));
    EXPECT_TRUE(show.Out.contains(u"\"TCSTYLE\": \"\""_s)) << "fixed data has no extraction mode";
    EXPECT_TRUE(show.Out.contains(u"\"GLVALUE_ID\": \"\""_s)) << "no associated rule name, no id";
    EXPECT_TRUE(Tool({u"show"_s, id, u"--show-password"_s}).Out.contains(u"\"Key_LoginPwd\": \"pw\""_s));

    // Without --parent, the ID inside the JSON picks the existing rule, so put updates it in place
    // and prints the same id.
    const TRun again = Tool({u"put"_s, u"-"_s}, show.Out.toUtf8());
    ASSERT_EQ(again.Status, 0) << again.Err.toStdString();
    EXPECT_EQ(again.Out.trimmed(), id);
    EXPECT_EQ(home.Read(u"MainData.ini"_s), treeAfterPut);
    // The masked password in the input keeps the stored one instead of replacing it.
    EXPECT_EQ(home.Read(u"EditorData.ini"_s), storeAfterPut) << "the hidden password is kept";
    EXPECT_EQ(Tool({u"show"_s, id}).Out, show.Out);

    const TRun list = Tool({u"list"_s});
    // Each list line holds level, type, id and name, separated by tabs, in tree order.
    EXPECT_EQ(list.Out, u"0\t1\t%1\t站点 A\n1\t2\t%2\t新闻 列表\n"_s.arg(category, id));
}

TEST(RulesTool, ExportThenImportIntoAnEmptyLibraryGivesTheSameRulesWithThePasswordOnlyWhenAsked)
{
    struct
    {
        QStringList Options;
        bool PasswordKept;
    } const cases[] = {
        {{}, false},
        {{u"--with-password"_s}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Options.join(u' ').toStdString());
        TTempHome home;
        const QString category = Tool({u"mkdir"_s, u"C"_s}).Out.trimmed();
        const QString sub = Tool({u"mkdir"_s, u"D"_s, u"--parent"_s, category}).Out.trimmed();
        const QString rule = Tool({u"put"_s, u"--parent"_s, sub, u"-"_s}, RuleJsonText).Out.trimmed();
        const QString shown = Tool({u"show"_s, rule, u"--show-password"_s}).Out;
        const QString file = home.File(u"out.cjz"_s);
        // The category is exported with its subcategory and rule. --with-password is the only
        // difference between the two cases.
        const TRun exported = Tool(QStringList{u"export"_s, category, u"-o"_s, file} + c.Options);
        ASSERT_EQ(exported.Status, 0) << exported.Err.toStdString();

        // The file itself carries the masked password only when it was asked for.
        TPelMemoryDataSet written;
        written.LoadFromFile(file);
        // Position 2 is read as the rule's record. Its KEY sub-keys show whether the password went
        // into the file.
        written.Go(2);
        const QString key = written.V(u"KEY"_s);
        EXPECT_EQ(!TSubKeyList::Read(key, u"Key_LoginPwd"_s).isEmpty(), c.PasswordKept) << key.toStdString();
        EXPECT_FALSE(TSubKeyList::Read(key, u"Key_key"_s).isEmpty()) << "the other sub-keys stay";

        // A second temporary home gives the import an empty library. The exported file stays under
        // the first home, which is still in scope.
        TTempHome other;
        const TRun imported = Tool({u"import"_s, file});
        ASSERT_EQ(imported.Status, 0) << imported.Err.toStdString();
        const QStringList lines = Tool({u"list"_s}).Out.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 3);
        const QStringList ruleLine = lines.at(2).split(u'\t');
        EXPECT_EQ(ruleLine.at(0), u"2"_s);
        EXPECT_EQ(ruleLine.at(3), u"新闻 列表"_s);
        const QString newId = ruleLine.at(2);
        // Import gives the rule a new id. The expected show output is therefore the original with
        // the id swapped, and with an empty password when it was not exported.
        EXPECT_NE(newId, rule);
        QString expected = shown;
        expected.replace(rule, newId);
        if (!c.PasswordKept)
            expected.replace(u"\"Key_LoginPwd\": \"pw\""_s, u"\"Key_LoginPwd\": \"\""_s);
        EXPECT_EQ(Tool({u"show"_s, newId, u"--show-password"_s}).Out, expected);
    }
}

TEST(RulesTool, DeleteRefusesChildrenAndRemovesTheRecord)
{
    TTempHome home;
    const QString category = Tool({u"mkdir"_s, u"C"_s}).Out.trimmed();
    const QString rule = Tool({u"put"_s, u"--parent"_s, category, u"-"_s}, RuleJsonText).Out.trimmed();
    const QByteArray tree = home.Read(u"MainData.ini"_s);
    // The category still has the rule under it, so delete is refused with status 1 and the tree
    // file stays byte for byte the same.
    const TRun refused = Tool({u"delete"_s, category});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.Err.trimmed(), u"请先删除下级结点！"_s);
    EXPECT_EQ(home.Read(u"MainData.ini"_s), tree);

    EXPECT_EQ(Tool({u"delete"_s, rule}).Status, 0);
    TRuleStore store;
    store.Load();
    // Deleting the rule also removes its record from the rule store, not just its node.
    EXPECT_EQ(store.Find(rule), -1);
    EXPECT_EQ(Tool({u"delete"_s, category}).Status, 0);
    EXPECT_EQ(Tool({u"list"_s}).Out, QString());
}

TEST(RulesTool, FailuresWriteNothingAndSayWhy)
{
    TTempHome home;
    const QString category = Tool({u"mkdir"_s, u"C"_s}).Out.trimmed();
    const QByteArray tree = home.Read(u"MainData.ini"_s);
    struct TCase
    {
        const char *Name;
        QStringList Args;
        QByteArray Input;
        int Status;
        QString Error;
    };
    // Usage mistakes give status 2 and data mistakes give 1. No case may touch the tree written by
    // mkdir or create any rule record.
    const QList<TCase> cases = {
        {"no command", {}, {}, 2, u"usage:"_s},
        {"unknown command", {u"frob"_s}, {}, 2, u"unknown command frob"_s},
        {"unknown option", {u"list"_s, u"--frob"_s}, {}, 2, u"unknown option --frob"_s},
        {"broken JSON", {u"put"_s, u"--parent"_s, category, u"-"_s}, "{\"ANAME\": ", 1, u"JSON error at byte"_s},
        {"unknown field", {u"put"_s, u"--parent"_s, category, u"-"_s}, "{\"NAMEX\": \"a\"}", 1, u"no field NAMEX"_s},
        {"unknown column", {u"put"_s, u"--parent"_s, category, u"-"_s}, "{\"MEMO\": [{\"COLOR\": \"red\"}]}", 1, u"字段[COLOR]没找到"_s},
        {"new rule without parent", {u"put"_s, u"-"_s}, "{}", 2, u"needs --parent"_s},
        {"unknown parent", {u"put"_s, u"--parent"_s, u"404"_s, u"-"_s}, "{}", 1, u"no node has the id 404"_s},
        {"category as rule", {u"put"_s, u"-"_s}, "{\"ID\": \"" + category.toUtf8() + "\"}", 1, u"is a category"_s},
        {"show a category", {u"show"_s, category}, {}, 1, u"no rule has the id"_s},
        {"import a missing file", {u"import"_s, home.File(u"none.cjz"_s)}, {}, 1, u"不存在"_s},
    };
    for (const TCase &c : cases) {
        const TRun run = Tool(c.Args, c.Input);
        EXPECT_EQ(run.Status, c.Status) << c.Name;
        EXPECT_TRUE(run.Err.contains(c.Error)) << c.Name << ": " << run.Err.toStdString();
        EXPECT_EQ(home.Read(u"MainData.ini"_s), tree) << c.Name;
        // No rule was ever put in this test, so an empty file shows that no case wrote a record.
        EXPECT_TRUE(home.Read(u"EditorData.ini"_s).isEmpty()) << c.Name;
    }
}

TEST(RulesTool, CheckListsEveryProblemWithItsPlace)
{
    TTempHome home;
    // A library with no files at all passes check with status 0.
    EXPECT_EQ(Tool({u"check"_s}).Status, 0) << "an empty library is sound";
    const QString category = Tool({u"mkdir"_s, u"C"_s}).Out.trimmed();
    Tool({u"put"_s, u"--parent"_s, category, u"-"_s}, RuleJsonText);
    const TRun sound = Tool({u"check"_s});
    EXPECT_EQ(sound.Status, 0) << sound.Out.toStdString();
    EXPECT_TRUE(sound.Out.isEmpty());

    // The tree's second item has the bad level x. Byte 32 is the mark (3), the key (9) and the
    // first item with its comma (20).
    home.Write(u"MainData.ini"_s, "\xEF\xBB\xBFmaintree=0#@@!#1#@@!#a#@@!#1,x#@@!#2#@@!#b#@@!#2\r\n");
    TPelMemoryDataSet table;
    // The store is written by hand with an extra EXTRA column, so check has problems on the header
    // line as well as in the records.
    table.Fields()->SetFieldList((TRuleStore::FieldNames + QStringList{u"EXTRA"_s}).join(u','));
    // The two records differ only in the case of their ids. Each has KEY_LOGIN set to yes, which
    // is not a flag value. The output must name a duplicate id.
    for (const char *id : {"A", "a"}) {
        table.Append();
        table.S(u"ID"_s, QString::fromLatin1(id));
        table.S(u"KEY"_s, u"KEY_LOGIN=yes,KEY_NEEDKEY=0,Key_LoginPwd=ZZ"_s);
        table.S(u"PAGE"_s, u"PAGE_NEEDGOPAGE=0"_s);
    }
    table.S(u"MEMO"_s, u"COLOR,red"_s);
    table.SaveToFile(home.File(u"EditorData.ini"_s));
    const TRun broken = Tool({u"check"_s});
    EXPECT_EQ(broken.Status, 1);
    const QStringList problems = broken.Out.split(u'\n', Qt::SkipEmptyParts);
    const QStringList expectedStarts = {
        u"MainData.ini: item 2, byte 32: 'x' is not a valid integer value"_s,
        u"EditorData.ini: line 1, byte 4: 不存在的字段名[EXTRA]"_s,
        u"EditorData.ini: line 2, byte "_s,
        u"EditorData.ini: line 2, byte "_s,
        u"EditorData.ini: line 3, byte "_s,
        u"EditorData.ini: line 3, byte "_s,
        u"EditorData.ini: line 3, byte "_s,
        u"EditorData.ini: line 3, byte "_s,
    };
    ASSERT_EQ(problems.size(), expectedStarts.size()) << broken.Out.toStdString();
    for (qsizetype i = 0; i < problems.size(); ++i)
        EXPECT_TRUE(problems.at(i).startsWith(expectedStarts.at(i))) << problems.at(i).toStdString();
    EXPECT_TRUE(broken.Out.contains(u"KEY_LOGIN is \"yes\""_s));
    EXPECT_TRUE(broken.Out.contains(u"used by an earlier record"_s));
    EXPECT_TRUE(broken.Out.contains(u"MEMO: 不存在的字段名[COLOR]"_s));
}

TEST(RulesTool, RunLimitsArePutAndCheckedAsPositiveWholeNumbers)
{
    TTempHome home;
    const QString category = Tool({u"mkdir"_s, u"C"_s}).Out.trimmed();
    QByteArray json = RuleJsonText;
    // Both run limits are added to the JSON: at most 7 pages and a MEMO_WAITFORMAX of 25.
    json.replace("\"PAGE_TYPE\": \"1-通过点击按钮\"", "\"PAGE_TYPE\": \"1-通过点击按钮\", \"PAGE_MAXPAGES\": \"7\"");
    json.replace("\"MEMO2\": {", "\"MEMO2\": {\"MEMO_WAITFORMAX\": \"25\", ");
    const TRun put = Tool({u"put"_s, u"--parent"_s, category, u"-"_s}, json);
    ASSERT_EQ(put.Status, 0) << put.Err.toStdString();
    const QString id = put.Out.trimmed();
    const QString shown = Tool({u"show"_s, id}).Out;
    // show lists PAGE_MAXRECORDS empty right after PAGE_MAXPAGES, so an unset limit still appears.
    EXPECT_TRUE(shown.contains(u"\"PAGE_MAXPAGES\": \"7\",\n    \"PAGE_MAXRECORDS\": \"\""_s));
    EXPECT_TRUE(shown.contains(u"\"MEMO_WAITFORMAX\": \"25\""_s)) << shown.toStdString();

    QByteArray badBound = json;
    // -1 is refused, and the message names the group, the field and the value.
    badBound.replace("\"MEMO_WAITFORMAX\": \"25\"", "\"MEMO_WAITFORMAX\": \"-1\"");
    const TRun refusedBound = Tool({u"put"_s, u"--parent"_s, category, u"-"_s}, badBound);
    EXPECT_NE(refusedBound.Status, 0);
    EXPECT_TRUE(refusedBound.Err.contains(u"MEMO2.MEMO_WAITFORMAX must be a positive whole number or empty, not '-1'"_s))
        << refusedBound.Err.toStdString();

    // 0 is refused too, so positive here means greater than zero.
    json.replace("\"PAGE_MAXPAGES\": \"7\"", "\"PAGE_MAXPAGES\": \"0\"");
    const TRun refused = Tool({u"put"_s, u"--parent"_s, category, u"-"_s}, json);
    EXPECT_NE(refused.Status, 0);
    EXPECT_TRUE(refused.Err.contains(u"PAGE.PAGE_MAXPAGES must be a positive whole number or empty, not '0'"_s))
        << refused.Err.toStdString();

    TRuleStore store;
    store.Load();
    // Writing through TRuleStore skips put's checks, so values it would refuse reach the file and
    // check has to catch them.
    TRuleRecord rule = *store.Read(id);
    rule.PageMaxRecords = u"many"_s;
    rule.MemoWaitForMax = u"0"_s;
    store.Write(id, rule.AName, rule);
    const TRun check = Tool({u"check"_s});
    EXPECT_EQ(check.Status, 1);
    EXPECT_TRUE(check.Out.contains(u"PAGE_MAXRECORDS is \"many\", not a positive whole number"_s)) << check.Out.toStdString();
    EXPECT_TRUE(check.Out.contains(u"MEMO_WAITFORMAX is \"0\", not a positive whole number"_s)) << check.Out.toStdString();
}

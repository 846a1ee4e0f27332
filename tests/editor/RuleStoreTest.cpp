/*
 * Tests TRuleStore, which keeps rules as one table in EditorData.ini. The table has fifteen string
 * fields, several of which hold comma lists of NAME=value sub-keys built by TSubKeyList. Tests
 * cover writing, reading and removing sub-keys, creating the file with its header, and
 * round-tripping every setting with masked passwords and escaped line breaks. They also check that
 * newer sub-keys are left out when empty, that a save rewrites only its own record, that a file
 * with an unknown field refuses saves, and that deletion works by id. StoredLines turns the file
 * bytes into text lines so tests can compare records line by line.
 */
#include "RuleStore.h"

#include "CommaList.h"
#include "PubPWDUnit.h"
#include "StoreError.h"
#include "TempHome.h"
#include "TextCodec.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The text block of a stored form, decoded, split into its lines.
QStringList StoredLines(const QByteArray &bytes)
{
    // The stored form starts with a four-byte little-endian length n of the text block that
    // follows; mid(4, n) takes exactly that block before decoding.
    const quint32 n = qFromLittleEndian<quint32>(bytes.constData());
    return SplitLines(DecodeText(bytes.mid(4, n)).Text);
}

// Only a few fields are set, so a written list shows just the sub-keys that have values; for
// example, the URL list holds URL_URL alone.
TRuleRecord SampleRule()
{
    TRuleRecord rule;
    rule.UrlUrl = u"http://example.com/list?a=1"_s;
    rule.KeyNeedKey = true;
    rule.KeyKey = u"abc"_s;
    rule.MemoSource = u"1-网页"_s;
    rule.MemoWaitTime = u"2"_s;
    rule.PageType = u"1-通过点击按钮"_s;
    return rule;
}

// A store of three foreign rules written once through the store itself.
void WriteThreeRules(const QString &path)
{
    // Each rule carries a CR LF in KeyKey and a quoted memo with a space, so the stored lines
    // contain escapes and quoting for the byte comparisons.
    TRuleStore store(path);
    store.Load();
    for (int i = 1; i <= 3; ++i) {
        TRuleRecord rule = SampleRule();
        rule.MainInfo1 = u"提示 %1"_s.arg(i);
        rule.Memo = u"NO,01,NAME,\"名 称\""_s;
        rule.KeyKey = u"line1\r\nline2"_s;
        store.Write(u"R%1"_s.arg(i), u"规则%1"_s.arg(i), rule);
    }
}

} // namespace

// Set keeps insertion order and drops a key whose value is empty. Read matches names without
// regard to case, returns everything after the first "=", and unquotes an item while keeping its
// spaces.
TEST(RuleStore, SubKeyListsAreWrittenInOrderWithoutEmptyValues)
{
    TSubKeyList key;
    key.Set(u"KEY_LOGIN"_s, u"0"_s);
    key.Set(u"KEY_NEEDKEY"_s, u"1"_s);
    key.Set(u"Key_key"_s, u"abc"_s);
    key.Set(u"Key_bs"_s, QString());
    EXPECT_EQ(key.Text(), u"KEY_LOGIN=0,KEY_NEEDKEY=1,Key_key=abc"_s);
    EXPECT_EQ(TSubKeyList::Read(key.Text(), u"key_KEY"_s), u"abc"_s);
    EXPECT_EQ(TSubKeyList::Read(key.Text(), u"Key_bs"_s), QString());
    EXPECT_EQ(TSubKeyList::Read(u"a=x=y,\"b= c \""_s, u"B"_s), u" c "_s);
    EXPECT_EQ(TSubKeyList::Read(u"a=x=y"_s, u"a"_s), u"x=y"_s);

    struct
    {
        QString List;
        QString Name;
        QString Without;
    } const removals[] = {
        {u"KEY_LOGIN=1,Key_LoginPwd=0A1B,Key_LoginPostBS=go"_s, u"Key_LoginPwd"_s, u"KEY_LOGIN=1,Key_LoginPostBS=go"_s},
        {u"key_loginpwd=0A,\"Key_key=a b\",KEY_LOGINPWD"_s, u"Key_LoginPwd"_s, u"\"Key_key=a b\""_s},
        // Nothing to remove: the text stays as it came, spacing and quoting included.
        {u"Key_key=a, \"b\""_s, u"Key_LoginPwd"_s, u"Key_key=a, \"b\""_s},
        {u"Key_LoginPwdBS=x"_s, u"Key_LoginPwd"_s, u"Key_LoginPwdBS=x"_s},
        {QString(), u"Key_LoginPwd"_s, QString()},
    };
    // Without drops every item with that name in any case, including a bare name with no "=", but
    // not longer names such as Key_LoginPwdBS.
    for (const auto &r : removals)
        EXPECT_EQ(TSubKeyList::Without(r.List, r.Name), r.Without) << r.List.toStdString();
}

// With no file, Read finds nothing and Write creates the header line plus one record. The header
// is each field name, char 2, then "mftString", with items joined by char 2. The id and the name
// are trimmed.
TEST(RuleStore, NewRuleIntoMissingFileCreatesTheFifteenFields)
{
    TTempHome home;
    TRuleStore store;
    store.Load();
    EXPECT_FALSE(store.Read(u"1"_s).has_value());
    store.Write(u" 26121308301200012001 "_s, u" 新规则 "_s, SampleRule());
    const QStringList lines = StoredLines(home.Read(u"EditorData.ini"_s));
    ASSERT_EQ(lines.size(), 2);
    QStringList header;
    for (const QString &name : TRuleStore::FieldNames)
        header.append(name + QChar(2) + u"mftString"_s);
    EXPECT_EQ(lines.at(0), header.join(QChar(2)));
    // Each list field is stored as one quoted item, so reading it once more yields the whole
    // sub-key list as a single string.
    const QStringList record = ReadCommaList(lines.at(1));
    ASSERT_EQ(record.size(), 15);
    EXPECT_EQ(record.at(0), u"26121308301200012001"_s);
    EXPECT_EQ(record.at(1), u"新规则"_s);
    EXPECT_EQ(ReadCommaList(record.at(2)), QStringList{u"URL_URL=http://example.com/list?a=1"_s});
    EXPECT_EQ(ReadCommaList(record.at(3)), QStringList{u"KEY_LOGIN=0,KEY_NEEDKEY=1,Key_key=abc"_s});
    EXPECT_EQ(ReadCommaList(record.at(5)), QStringList{u"MEMO_SOURCE=1-网页,MEMO_WAINTTIME=2"_s});
    EXPECT_EQ(ReadCommaList(record.at(6)), QStringList{u"PAGE_NEEDGOPAGE=0,PAGE_TYPE=1-通过点击按钮"_s});
}

// Every field is written by one store and read by a new one using a lower-case id. The record
// compares equal apart from AName, and UrlUrl keeps its surrounding spaces.
TEST(RuleStore, EverySettingRoundTripsDecoded)
{
    TTempHome home;
    TRuleRecord rule;
    rule.UrlUrl = u" http://a/ "_s;
    rule.UrlTest = u"http://test/"_s;
    rule.UrlMemo = u"memo, with comma"_s;
    rule.KeyLogin = true;
    rule.KeyNeedKey = true;
    rule.KeyKey = u"two\r\nlines"_s;
    rule.KeyBs = u"<input name=\"q\">"_s;
    rule.KeyButton = u"btn"_s;
    rule.LoginUserNameBS = u"user"_s;
    rule.LoginUserName = u"张三"_s;
    rule.LoginPwdBS = u"pwd"_s;
    rule.LoginPwd = u"s3cret"_s;
    rule.LoginPostBS = u"go"_s;
    rule.Memo = u"NO,01"_s;
    rule.MemoSource = u"2-网页中的某个元素"_s;
    rule.MemoElementBS = u"<div id=list>"_s;
    rule.MemoFirstRecBS = u"<li>"_s;
    rule.MemoWaitTime = u"5"_s;
    rule.PageNeedGoPage = true;
    rule.PageGoPageBS = u"next\npage"_s;
    rule.PageType = u"2-执行代码"_s;
    rule.MainInfo1 = u"hint"_s;
    rule.MainInfo2 = u"note"_s;
    rule.PageOnlyNew = true;
    rule.MemoWaitFor = u"<div class=\"list\">\r\nloaded"_s;
    rule.UrlProxy = u"socks5://127.0.0.1:1080"_s;
    rule.UrlProxyUser = u"agent, one"_s;
    rule.UrlProxyPwd = u"pr0xy"_s;
    rule.UrlUserAgent = u"Garner/1.0 (test)"_s;
    {
        TRuleStore store;
        store.Load();
        store.Write(u"X1"_s, u"n"_s, rule);
    }
    TRuleStore store;
    store.Load();
    const std::optional<TRuleRecord> back = store.Read(u"x1"_s);
    ASSERT_TRUE(back.has_value()) << "ids match without regard to case";
    TRuleRecord expected = rule;
    expected.AName = u"n"_s;
    EXPECT_EQ(*back, expected);

    const QString key = store.Table().V(u"KEY"_s);
    // Line breaks inside a value are stored as {#13#}{#10#}, and the login password appears only
    // masked; PubPWD::GetPWD with LoginPasswordKey() recovers it.
    EXPECT_TRUE(key.contains(u"Key_key=two{#13#}{#10#}lines"_s)) << key.toStdString();
    EXPECT_FALSE(key.contains(u"s3cret"_s));
    EXPECT_EQ(PubPWD::GetPWD(TSubKeyList::Read(key, u"Key_LoginPwd"_s), LoginPasswordKey()), u"s3cret"_s);

    // The newer sub-keys follow the older ones of their list; the proxy password is masked
    // like the login password.
    const QStringList url = ReadCommaList(store.Table().V(u"URL"_s));
    EXPECT_EQ(url.mid(0, 3), (QStringList{u"URL_URL= http://a/ "_s, u"URL_TEST=http://test/"_s, u"URL_MEMO=memo, with comma"_s}));
    EXPECT_EQ(url.at(5), u"URL_PROXYPWD="_s + PubPWD::SetPWD(u"pr0xy"_s, LoginPasswordKey()));
    EXPECT_FALSE(store.Table().V(u"URL"_s).contains(u"pr0xy"_s));
    EXPECT_TRUE(ReadCommaList(store.Table().V(u"MEMO2"_s)).last().startsWith(u"MEMO_WAITFOR=<div"_s));
    EXPECT_EQ(ReadCommaList(store.Table().V(u"PAGE"_s)).last(), u"PAGE_ONLYNEW=1"_s);
}

// With the newer fields empty, the URL, MEMO2 and PAGE lists match the older layout exactly, and
// reading them back gives empty or false values.
TEST(RuleStore, NewerSettingsAreAbsentWhenEmptySoOlderReadersSeeTheSameLists)
{
    TTempHome home;
    TRuleStore store;
    store.Load();
    store.Write(u"Y1"_s, u"n"_s, SampleRule());
    EXPECT_EQ(store.Table().V(u"URL"_s), u"URL_URL=http://example.com/list?a=1"_s);
    EXPECT_EQ(store.Table().V(u"MEMO2"_s), u"MEMO_SOURCE=1-网页,MEMO_WAINTTIME=2"_s);
    EXPECT_EQ(store.Table().V(u"PAGE"_s), u"PAGE_NEEDGOPAGE=0,PAGE_TYPE=1-通过点击按钮"_s);
    const TRuleRecord back = *store.Read(u"Y1"_s);
    EXPECT_FALSE(back.PageOnlyNew);
    EXPECT_TRUE(back.UrlProxy.isEmpty() && back.UrlProxyPwd.isEmpty() && back.MemoWaitFor.isEmpty());
}

TEST(RuleStore, SavingOneRuleLeavesTheOthersByteForByte)
{
    TTempHome home;
    WriteThreeRules(TRuleStore::DefaultPath());
    const QStringList before = StoredLines(home.Read(u"EditorData.ini"_s));

    TRuleStore store;
    store.Load();
    TRuleRecord changed = *store.Read(u"R2"_s);
    changed.MainInfo1 = u"changed"_s;
    store.Write(u"R2"_s, u"renamed in the library"_s, changed);

    const QStringList after = StoredLines(home.Read(u"EditorData.ini"_s));
    ASSERT_EQ(after.size(), 4);
    EXPECT_EQ(after.at(0), before.at(0));
    EXPECT_EQ(after.at(1), before.at(1));
    EXPECT_EQ(after.at(3), before.at(3));
    EXPECT_NE(after.at(2), before.at(2));
    TRuleStore reread;
    reread.Load();
    EXPECT_EQ(reread.Find(u"R2"_s), 1);
    // Write on an existing record leaves ANAME as first stored and ignores the name passed in.
    EXPECT_EQ(reread.Read(u"R2"_s)->AName, u"规则2"_s) << "ANAME keeps the first name";
    EXPECT_EQ(reread.Read(u"R2"_s)->MainInfo1, u"changed"_s);
}

// A file with a field the store doesn't know makes Write throw TStoreError naming that field. The
// file bytes stay untouched.
TEST(RuleStore, UnknownStoredFieldRefusesTheSaveAndKeepsEverything)
{
    TTempHome home;
    TPelMemoryDataSet table;
    table.Fields()->SetFieldList(u"ID,ANAME,URL,STRANGE"_s);
    table.Append();
    table.S(u"ID"_s, u"A"_s);
    table.S(u"STRANGE"_s, u"x"_s);
    table.SaveToFile(TRuleStore::DefaultPath());
    const QByteArray before = home.Read(u"EditorData.ini"_s);

    TRuleStore store;
    store.Load();
    try {
        store.Write(u"B"_s, u"b"_s, SampleRule());
        FAIL() << "the save must fail";
    } catch (const TStoreError &e) {
        EXPECT_EQ(e.Message(), u"不存在的字段名[STRANGE]"_s);
    }
    EXPECT_EQ(home.Read(u"EditorData.ini"_s), before);
    // The held table is the one loaded, so a second attempt fails the same way instead of
    // writing a half re-laid table over the file.
    EXPECT_THROW(store.Write(u"B"_s, u"b"_s, SampleRule()), TStoreError);
    EXPECT_EQ(home.Read(u"EditorData.ini"_s), before);
}

TEST(RuleStore, DeleteRemovesOnlyAnExistingRecord)
{
    TTempHome home;
    // A missing file returns false and no file is created.
    EXPECT_FALSE(TRuleStore::DeleteRule(TRuleStore::DefaultPath(), u"R1"_s));
    EXPECT_TRUE(home.Read(u"EditorData.ini"_s).isEmpty()) << "no file is created";

    WriteThreeRules(TRuleStore::DefaultPath());
    const QByteArray before = home.Read(u"EditorData.ini"_s);
    // An unknown id returns false with the file bytes unchanged.
    EXPECT_FALSE(TRuleStore::DeleteRule(TRuleStore::DefaultPath(), u"R9"_s));
    EXPECT_EQ(home.Read(u"EditorData.ini"_s), before);

    // Deleting R1 shifts the remaining records down, so R2 moves to 0 and R3 to 1.
    EXPECT_TRUE(TRuleStore::DeleteRule(TRuleStore::DefaultPath(), u"r1"_s)) << "first record, any case";
    TRuleStore store;
    store.Load();
    EXPECT_EQ(store.Table().RecordCount(), 2);
    EXPECT_EQ(store.Find(u"R1"_s), -1);
    EXPECT_EQ(store.Find(u"R2"_s), 0);
    EXPECT_EQ(store.Find(u"R3"_s), 1);
}

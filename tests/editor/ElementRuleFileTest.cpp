#include "CommaList.h"
#include "ElementRules.h"
#include "QtPrinters.h"
#include "RuleCheck.h"
#include "RuleFile.h"
#include "RuleJson.h"
#include "RuleStore.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Element rules live in the rule store, in rule files and in JSON beside cut rules, and a
// reader that knows only the cut rules' keys reads them without harm.

namespace {

const QString ColumnList = u"NO,NAME,TYPE,LYSTYLE,TCSTYLE,VALUE,GLVALUE,PRORESULT,FTREP,NOVISIBLE,GLVALUE_ID,ID"_s;

// One element field (a link, absolute) and one cut field.
QString MixedMemo()
{
    TPelMemoryDataSet fields;
    fields.Fields()->SetFieldList(ColumnList);
    const QStringList rows[] = {
        {u"01"_s, u"链接"_s, u"1-字符"_s, u"1-网页"_s, u"4-元素选择"_s,
         ElementFieldValue({u"td.name a, td.title a"_s, TElementTake::Attribute, u"href"_s, true}), QString(), QString(),
         u"0"_s, u"0"_s, QString(), u"F1"_s},
        {u"02"_s, u"编号"_s, u"1-字符"_s, u"1-网页"_s, u"1-前后字符截取"_s, u"{#start#}id=\"{#@#}{#end#}\"{#@#}"_s,
         QString(), QString(), u"0"_s, u"0"_s, QString(), u"F2"_s},
    };
    const QStringList columns = ColumnList.split(u',');
    for (const QStringList &row : rows) {
        fields.Append();
        for (qsizetype c = 0; c < columns.size(); ++c)
            fields.S(columns.at(c), row.at(c));
    }
    return fields.CommaText();
}

// Per content field: its name, extraction mode and value expression.
QStringList FieldCells(const QString &memo)
{
    TPelMemoryDataSet fields;
    fields.SetCommaText(memo);
    QStringList cells;
    for (fields.First(); !fields.Eof(); fields.Next())
        cells.append(fields.V(u"NAME"_s) + u'|' + fields.V(u"TCSTYLE"_s) + u'|' + fields.V(u"VALUE"_s));
    return cells;
}

TRuleRecord ElementRecord()
{
    TRuleRecord rule;
    rule.UrlUrl = u"http://a/list"_s;
    rule.MemoSource = u"1-网页"_s;
    rule.MemoFirstRecBS = u"<tr>"_s;
    rule.MemoRecordSel = u"table.list tr:nth-child(odd), ul > li"_s;
    rule.MemoRecordSpan = true;
    rule.Memo = MixedMemo();
    return rule;
}

} // namespace

TEST(ElementRuleFile, TheFieldSpecificationReadsBackAsWritten)
{
    const TElementField cases[] = {
        {},
        {u"a"_s, TElementTake::Text, {}, false},
        {u"td:nth-child(2), th"_s, TElementTake::Markup, {}, false},
        {u"img[alt=\"x, y\"]"_s, TElementTake::Attribute, u"src"_s, true},
        {u""_s, TElementTake::Attribute, u"data-id"_s, false},
    };
    for (const TElementField &field : cases) {
        const QString value = ElementFieldValue(field);
        EXPECT_EQ(ReadElementField(value), field) << value.toStdString();
        EXPECT_TRUE(ElementFieldProblem(value).isEmpty()) << value.toStdString();
    }
}

// As people type them, in JSON or in the grid: a selector with blanks and commas needs no quotes.
TEST(ElementRuleFile, ATypedSpecificationReadsAsMeant)
{
    const struct
    {
        QString Value;
        TElementField Field;
    } cases[] = {
        {u"EL_SELECTOR=span.chapter a,EL_TAKE=attr,EL_ATTR=href,EL_ABSOLUTE=1"_s,
         {u"span.chapter a"_s, TElementTake::Attribute, u"href"_s, true}},
        {u"EL_SELECTOR=td.name a, th > a , EL_TAKE = html"_s, {u"td.name a, th > a"_s, TElementTake::Markup, {}, false}},
        {u"el_take=ATTR, el_attr=title, EL_SELECTOR=img[alt=\"a, EL_X=b\"]"_s,
         {u"img[alt=\"a, EL_X=b\"]"_s, TElementTake::Attribute, u"title"_s, false}},
        {u"EL_SELECTOR="_s, {}},
    };
    for (const auto &test : cases)
        EXPECT_EQ(ReadElementField(test.Value), test.Field) << test.Value.toStdString();
}

TEST(ElementRuleFile, AFieldTheReaderCannotFollowIsNamed)
{
    const struct
    {
        QString Value;
        QString Problem;
    } cases[] = {
        {u"EL_SELECTOR=a,EL_TAKE=attr"_s, u"没有填写要取的属性名"_s},
        {u"EL_SELECTOR=a,EL_TAKE=attr,\"EL_ATTR=data id\""_s, u"属性名[data id]无效（不能含空白、引号、=、/、<、>）"_s},
        {u"EL_SELECTOR=a,EL_TAKE=link"_s, u"取值方式[link]无效，应为 text、attr 或 html"_s},
    };
    for (const auto &test : cases)
        EXPECT_EQ(ElementFieldProblem(test.Value), test.Problem) << test.Value.toStdString();

    TPelMemoryDataSet fields;
    fields.Fields()->SetFieldList(ColumnList);
    fields.Append();
    fields.S(u"NAME"_s, u"作者"_s);
    fields.S(u"LYSTYLE"_s, u"1-网页"_s);
    fields.S(u"TCSTYLE"_s, u"4-元素选择"_s);
    fields.S(u"VALUE"_s, cases[1].Value);
    EXPECT_EQ(ElementRuleProblems(fields.CommaText(), {}, {}),
              QStringList{u"字段[作者]的元素设置有误：属性名[data id]无效（不能含空白、引号、=、/、<、>）"_s});
    // A cut rule has nothing to say, and asks no browser.
    EXPECT_TRUE(ElementRuleProblems(TRuleRecord().Memo, {}, [](const QString &) -> QString {
                    ADD_FAILURE() << "a cut rule is not tried in a browser";
                    return {};
                }).isEmpty());
}

TEST(ElementRuleFile, StoreJsonAndRuleFileCarryTheNewKeys)
{
    TTempHome home;
    const TRuleRecord rule = ElementRecord();
    TRuleTree tree;
    TRuleStore store;
    store.Load();
    tree.AddChild(-1, TRuleTree::Rule, u"元素规则"_s, u"R1"_s);
    store.Write(u"R1"_s, u"元素规则"_s, rule);

    TRuleStore reread;
    reread.Load();
    std::optional<TRuleRecord> stored = reread.Read(u"R1"_s);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->MemoRecordSel, rule.MemoRecordSel);
    EXPECT_TRUE(stored->MemoRecordSpan);
    EXPECT_EQ(stored->Memo, rule.Memo);

    // show, then put the shown JSON back: the same rule.
    const QString json = RuleJson::ToJson(u"R1"_s, *stored, false);
    EXPECT_TRUE(json.contains(u"\"MEMO_RECORDSEL\": \"table.list tr:nth-child(odd), ul > li\""_s)) << json.toStdString();
    EXPECT_TRUE(json.contains(u"\"TCSTYLE\": \"4-元素选择\""_s)) << json.toStdString();
    const RuleJson::TParsed parsed = RuleJson::FromJson(json.toUtf8());
    EXPECT_EQ(parsed.Rule.MemoRecordSel, rule.MemoRecordSel);
    EXPECT_TRUE(parsed.Rule.MemoRecordSpan);
    EXPECT_EQ(FieldCells(parsed.Rule.Memo), FieldCells(rule.Memo));
    EXPECT_EQ(FieldCells(rule.Memo).at(0),
              u"链接|4-元素选择|\"EL_SELECTOR=td.name a, td.title a\",EL_TAKE=attr,EL_ATTR=href,EL_ABSOLUTE=1"_s);

    // export, then import into an empty library.
    const QString file = QDir::temp().filePath(u"garner-element-rule-test.cjz"_s);
    TRuleFile::Export(tree, reread, {0}, file);
    TTempHome other;
    TRuleTree importedTree;
    TRuleStore importedStore;
    importedStore.Load();
    ASSERT_EQ(TRuleFile::Import(file, importedTree, -1, importedStore), 0);
    QFile::remove(file);
    const std::optional<TRuleRecord> imported = importedStore.Read(importedTree.At(0).ID);
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->MemoRecordSel, rule.MemoRecordSel);
    EXPECT_TRUE(imported->MemoRecordSpan);
    EXPECT_EQ(imported->Memo, rule.Memo);
}

// What the stored rule is to a reader that knows only the cut rules' sub-keys and columns.
TEST(ElementRuleFile, AReaderOfTheOldKeysFindsEverythingItKnowsUnchanged)
{
    TTempHome home;
    TRuleStore store;
    store.Load();
    store.Write(u"R1"_s, u"元素规则"_s, ElementRecord());
    TRuleStore reread;
    reread.Load();
    ASSERT_EQ(reread.Find(u"R1"_s), 0);
    reread.Table().Go(0);
    const QString memo2 = reread.Table().V(u"MEMO2"_s);
    EXPECT_EQ(TSubKeyList::Read(memo2, u"MEMO_SOURCE"_s), u"1-网页"_s);
    EXPECT_EQ(TSubKeyList::Read(memo2, u"MEMO_FIRSTRECBS"_s), u"<tr>"_s);
    // The new keys come after the old ones, so a reader taking the first item of a name
    // never meets them.
    const QStringList items = ReadCommaList(memo2);
    EXPECT_TRUE(items.at(items.size() - 2).startsWith(u"MEMO_RECORDSEL="_s));
    EXPECT_EQ(items.last(), u"MEMO_RECORDSPAN=1"_s);

    // The content-field list keeps its columns; the cut field reads as it always did.
    TPelMemoryDataSet fields;
    fields.SetCommaText(reread.Table().V(u"MEMO"_s));
    QStringList names;
    for (int i = 0; i < fields.Fields()->Count(); ++i)
        names.append(fields.Fields()->GetField(i)->FieldName);
    EXPECT_EQ(names, ColumnList.split(u','));
    fields.Go(1);
    EXPECT_EQ(fields.V(u"TCSTYLE"_s), u"1-前后字符截取"_s);
    EXPECT_EQ(fields.V(u"VALUE"_s), u"{#start#}id=\"{#@#}{#end#}\"{#@#}"_s);

    // A cut rule stores no new key at all.
    TRuleRecord cut = ElementRecord();
    cut.MemoRecordSel.clear();
    cut.MemoRecordSpan = false;
    store.Write(u"R2"_s, u"剪切规则"_s, cut);
    TRuleStore again;
    again.Load();
    again.Table().Go(again.Find(u"R2"_s));
    EXPECT_FALSE(again.Table().V(u"MEMO2"_s).contains(u"MEMO_RECORD"_s));
}

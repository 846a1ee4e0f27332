/*
 * Checks that TRuleFile exports tree branches with their stored rule records and imports them
 * back. A round trip into an empty library gives the same shape under fresh 20-character IDs, with
 * references among the imported rules rewritten. Imports are added under a chosen parent beside
 * existing nodes. Login and proxy passwords go out only when asked for. Malformed files raise
 * ERuleFileError before tree or store change. TLibrary pairs an in-memory TRuleTree with the
 * TRuleStore at the default path, so every test opens a TTempHome before building one.
 */
#include "RuleFile.h"

#include "CommaList.h"
#include "TempHome.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A content-field list of one field whose associated rule is glvalueId.
QString MemoWithReference(const QString &glvalueId)
{
    // Returns the one-record dataset as comma text, the form a rule's Memo holds. GLVALUE is set
    // only when an id is given, so an empty id yields a field without a reference.
    TPelMemoryDataSet fields;
    fields.Fields()->SetFieldList(u"NO,NAME,GLVALUE,GLVALUE_ID,ID"_s);
    fields.Append();
    fields.S(u"NO"_s, u"01"_s);
    fields.S(u"NAME"_s, u"标题"_s);
    fields.S(u"GLVALUE"_s, glvalueId.isEmpty() ? QString() : u"详情"_s);
    fields.S(u"GLVALUE_ID"_s, glvalueId);
    fields.S(u"ID"_s, u"F1"_s);
    return fields.CommaText();
}

// Store takes DefaultPath() when the library is constructed, so the active TTempHome decides which
// EditorData.ini it uses.
struct TLibrary
{
    TRuleTree Tree;
    TRuleStore Store{TRuleStore::DefaultPath()};
};

// category "站点" > rule "列表" (refers to "详情"), rule "详情", category "空" ; rule "外部"
void Fill(TLibrary &lib)
{
    // Loads first so the writes go into the file's table. The resulting tree indices are: site 0,
    // 列表 1, 详情 2, 空 分类 3, 外部 4. Categories get no store record.
    lib.Store.Load();
    const int site = lib.Tree.AddChild(-1, TRuleTree::Category, u"站点"_s, u"C1"_s);
    lib.Tree.AddChild(site, TRuleTree::Rule, u"列表"_s, u"R1"_s);
    lib.Tree.AddChild(site, TRuleTree::Rule, u"详情"_s, u"R2"_s);
    lib.Tree.AddChild(site, TRuleTree::Category, u"空 分类"_s, u"C2"_s);
    lib.Tree.AddChild(-1, TRuleTree::Rule, u"外部"_s, u"R3"_s);
    TRuleRecord list;
    list.UrlUrl = u"http://a/list"_s;
    // The reference is written in lower case on purpose, so the import must match ids without
    // regard to case.
    list.Memo = MemoWithReference(u"r2"_s);
    lib.Store.Write(u"R1"_s, u"列表"_s, list);
    TRuleRecord detail;
    detail.UrlUrl = u"http://a/detail"_s;
    // Refers to R3, a rule outside the site branch, so exporting node 0 leaves this reference
    // pointing outside the file.
    detail.Memo = MemoWithReference(u"R3"_s);
    lib.Store.Write(u"R2"_s, u"详情"_s, detail);
    lib.Store.Write(u"R3"_s, u"外部"_s, TRuleRecord());
}

// Reads GLVALUE_ID from the first, and here only, record of a memo.
QString GlvalueId(const QString &memo)
{
    TPelMemoryDataSet fields;
    fields.SetCommaText(memo);
    fields.First();
    return fields.V(u"GLVALUE_ID"_s);
}

} // namespace

// Exports the site branch (node 0 and its three children) in one home, then imports it at the top
// level (-1) of a fresh, empty home.
TEST(RuleFile, ExportThenImportIntoAnEmptyLibraryGivesTheSameRulesUnderNewIds)
{
    // The file goes to the system temp directory because the first TTempHome is gone once its
    // scope closes.
    const QString file = QDir::temp().filePath(u"garner-rules-test.cjz"_s);
    {
        TTempHome home;
        TLibrary lib;
        Fill(lib);
        TRuleFile::Export(lib.Tree, lib.Store, {0}, file);
    }
    TTempHome empty;
    TLibrary lib;
    lib.Store.Load();
    // Import returns the index of the first node it added, 0 in an empty tree.
    const int first = TRuleFile::Import(file, lib.Tree, -1, lib.Store);
    QFile::remove(file);
    ASSERT_EQ(first, 0);
    ASSERT_EQ(lib.Tree.Count(), 4);
    QStringList shape;
    for (const TRuleTreeItem &item : lib.Tree.Items())
        shape.append(u"%1 %2 %3"_s.arg(item.Level).arg(item.AType).arg(item.Name));
    EXPECT_EQ(shape, (QStringList{u"0 1 站点"_s, u"1 2 列表"_s, u"1 2 详情"_s, u"1 1 空 分类"_s}));
    for (const TRuleTreeItem &item : lib.Tree.Items()) {
        EXPECT_EQ(item.ID.size(), 20);
        EXPECT_FALSE(QStringList({u"C1"_s, u"R1"_s, u"R2"_s, u"C2"_s}).contains(item.ID));
    }

    TRuleStore store;
    store.Load();
    // Only the two rules have store records; the categories add none.
    EXPECT_EQ(store.Table().RecordCount(), 2);
    const QString listId = lib.Tree.At(1).ID;
    const QString detailId = lib.Tree.At(2).ID;
    const std::optional<TRuleRecord> list = store.Read(listId);
    const std::optional<TRuleRecord> detail = store.Read(detailId);
    ASSERT_TRUE(list && detail);
    EXPECT_EQ(list->UrlUrl, u"http://a/list"_s);
    EXPECT_EQ(list->AName, u"列表"_s);
    EXPECT_EQ(GlvalueId(list->Memo), detailId) << "a reference among the imported rules follows the rule";
    EXPECT_EQ(detail->Memo, MemoWithReference(u"R3"_s)) << "a reference outside stays, bytes untouched";
}

// The export is given R3, 列表 (1) and the site (0). Because 列表 lies under the site, the file holds
// C1, R1, R2, C2 and R3: five rows. Importing under C2 adds those five to the five existing nodes,
// giving 10.
TEST(RuleFile, ImportAddsBesideWhatIsThereAndNeverOverwrites)
{
    TTempHome home;
    TLibrary lib;
    Fill(lib);
    const QString file = home.File(u"r.cjz"_s);
    TRuleFile::Export(lib.Tree, lib.Store, {lib.Tree.IndexOfId(u"R3"_s), 1, 0}, file);
    {
        TPelMemoryDataSet exported;
        exported.LoadFromFile(file);
        EXPECT_EQ(exported.RecordCount(), 5) << "a node under another given node is written once";
    }
    TRuleFile::Import(file, lib.Tree, lib.Tree.IndexOfId(u"C2"_s), lib.Store);
    EXPECT_EQ(lib.Tree.Count(), 10);
    const int c2 = lib.Tree.IndexOfId(u"C2"_s);
    // C2 receives two children, the imported site branch and R3, and the next row sits one level
    // deeper.
    EXPECT_EQ(lib.Tree.Children(c2).size(), 2);
    EXPECT_EQ(lib.Tree.At(c2 + 1).Level, lib.Tree.At(c2).Level + 1);
    TRuleStore store;
    store.Load();
    // Three original rules plus three imported ones. Find returns the originals at their old
    // positions 0, 1 and 2, so nothing was overwritten.
    EXPECT_EQ(store.Table().RecordCount(), 6);
    for (const QString &id : {u"R1"_s, u"R2"_s, u"R3"_s})
        EXPECT_EQ(store.Find(id), QStringList({u"R1"_s, u"R2"_s, u"R3"_s}).indexOf(id));
}

TEST(RuleFile, LoginPasswordsGoIntoTheFileOnlyWhenAsked)
{
    TTempHome home;
    TLibrary lib;
    Fill(lib);
    TRuleRecord withLogin = *lib.Store.Read(u"R2"_s);
    withLogin.KeyLogin = true;
    withLogin.LoginUserName = u"me"_s;
    withLogin.LoginPwd = u"s3cret"_s;
    withLogin.UrlProxy = u"http://127.0.0.1:3128"_s;
    withLogin.UrlProxyUser = u"agent"_s;
    withLogin.UrlProxyPwd = u"pr0xy"_s;
    lib.Store.Write(u"R2"_s, u"详情"_s, withLogin);
    const int site = 0;
    const int outside = lib.Tree.IndexOfId(u"R3"_s);
    // The site branch holds R2 with a password, while R3 alone holds none.
    EXPECT_TRUE(TRuleFile::HoldsLoginPasswords(lib.Tree, lib.Store, {site}));
    EXPECT_FALSE(TRuleFile::HoldsLoginPasswords(lib.Tree, lib.Store, {outside}));

    struct
    {
        TRuleFile::TLoginPasswords Passwords;
        QString Expected;
        QString ExpectedProxy;
    } const cases[] = {
        {TRuleFile::TLoginPasswords::LeftOut, QString(), QString()},
        {TRuleFile::TLoginPasswords::Included, u"s3cret"_s, u"pr0xy"_s},
    };
    // Each case exports the branch and reads the file back. The detail record (row 1 of the two
    // rule records) is then appended to an empty store in a fresh home, so ReadAt(0) returns it.
    // Only the two passwords differ between cases; every other login and proxy field survives
    // both.
    for (const auto &c : cases) {
        const QString file = home.File(u"login.cjz"_s);
        TRuleFile::Export(lib.Tree, lib.Store, {site}, file, c.Passwords);
        const TRuleFile::TImported imported = TRuleFile::Read(file);
        ASSERT_EQ(imported.Records.size(), 2);
        TTempHome reader;
        TRuleStore store;
        store.Load();
        store.AppendRaw(imported.Records.at(1));
        const std::optional<TRuleRecord> detail = store.ReadAt(0);
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->LoginPwd, c.Expected);
        EXPECT_EQ(detail->UrlProxyPwd, c.ExpectedProxy);
        EXPECT_EQ(detail->UrlProxyUser, u"agent"_s);
        EXPECT_EQ(detail->UrlProxy, u"http://127.0.0.1:3128"_s);
        EXPECT_TRUE(detail->KeyLogin);
        EXPECT_EQ(detail->LoginUserName, u"me"_s);
        EXPECT_EQ(detail->UrlUrl, u"http://a/detail"_s);
    }
    // The default leaves the password out.
    const QString file = home.File(u"default.cjz"_s);
    TRuleFile::Export(lib.Tree, lib.Store, {site}, file);
    // With the default export the password sub-keys are absent from the raw record, not just
    // empty; the check ignores case.
    EXPECT_FALSE(TRuleFile::Read(file).Records.at(1).join(u',').contains(u"Key_LoginPwd"_s, Qt::CaseInsensitive));
    EXPECT_FALSE(TRuleFile::Read(file).Records.at(1).join(u',').contains(u"URL_PROXYPWD"_s, Qt::CaseInsensitive));

    // A proxy password alone is a password to ask about too.
    withLogin.LoginPwd.clear();
    lib.Store.Write(u"R2"_s, u"详情"_s, withLogin);
    EXPECT_TRUE(TRuleFile::HoldsLoginPasswords(lib.Tree, lib.Store, {site}));
}

// Three bad files are tried: bytes that do not form a stored table, a table with other fields, and
// a table with the right fields but a non-integer TREE_LEVEL. Each must throw with the expected
// text while the tree keeps its five nodes and EditorData.ini stays byte-identical.
TEST(RuleFile, FilesThatAreNotRuleFilesAreRefusedWithoutChanges)
{
    TTempHome home;
    TLibrary lib;
    Fill(lib);
    const QByteArray storeBefore = home.Read(u"EditorData.ini"_s);
    struct TCase
    {
        const char *Name;
        QByteArray Bytes;
        QString Expected;
    };
    TPelMemoryDataSet wrongFields;
    wrongFields.Fields()->SetFieldList(u"ID,ANAME"_s);
    TPelMemoryDataSet badLevel;
    // Tree fields followed by store fields, so only the level value is wrong in this case.
    badLevel.Fields()->SetFieldList((TRuleFile::TreeFieldNames + TRuleStore::FieldNames).join(u','));
    badLevel.Append();
    badLevel.S(u"TREE_LEVEL"_s, u"x"_s);
    const QList<TCase> cases = {
        {"cut short", QByteArray("\x10\x00\x00\x00" "ab", 6), u"不是有效的采集规则文件"_s},
        {"other fields", wrongFields.StoredForm(), u"缺少字段[TREE_LEVEL]"_s},
        {"bad level", badLevel.StoredForm(), u"[x]不是整数"_s},
    };
    for (const TCase &c : cases) {
        home.Write(u"bad.cjz"_s, c.Bytes);
        try {
            TRuleFile::Import(home.File(u"bad.cjz"_s), lib.Tree, -1, lib.Store);
            // ADD_FAILURE rather than FAIL, so the loop goes on to check the remaining cases.
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const ERuleFileError &e) {
            EXPECT_TRUE(e.Message().contains(c.Expected)) << c.Name << ": " << e.Message().toStdString();
        }
        EXPECT_EQ(lib.Tree.Count(), 5) << c.Name;
        EXPECT_EQ(home.Read(u"EditorData.ini"_s), storeBefore) << c.Name;
    }
}

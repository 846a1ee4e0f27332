/*
 * Tests TeLanguage, a store of texts by key. It covers keys that ignore case with the first
 * registration standing, line breaks kept as the #*# marker, filling pattern arguments, saving a
 * section plus a traditional-character copy, and loading a section that replaces every key. The
 * last test checks the simplified-to-traditional character table and the conversions built on it.
 */
#include "DelphiFormat.h"
#include "LangUnit.h"
#include "QtPrinters.h"
#include "Simple_TraditionalFontUnit.h"
#include "TempHome.h"
#include "TextCodec.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(TeLanguage, KeysIgnoreCaseAndTheFirstRegistrationStands)
{
    TeLanguage fl;
    fl.AddConst(u"NewFL"_s, u"新分类"_s);
    fl.AddConst(u"newfl"_s, u"replaced"_s);
    // AddOneCon joins section and key with a dot, as the MainFrm.N1 lookups below show.
    fl.AddOneCon(u"MainFrm"_s, u"N1"_s, u"  文件(&F) "_s);
    fl.AddOneCon(u"MainFrm"_s, u"N2"_s, u" \t\r\n"_s); // blank: not registered
    // This is the same key as N1 once case is ignored, so the earlier text stays.
    fl.AddOneCon(u"mainfrm"_s, u"n1"_s, u"second"_s);

    struct TCase
    {
        QString Key;
        QString Text;
    };
    const TCase cases[] = {
        {u"NEWFL"_s, u"新分类"_s},
        {u"NewFl"_s, u"新分类"_s},
        {u"MainFrm.N1"_s, u"  文件(&F) "_s}, // kept untrimmed
        {u"MAINFRM.n1"_s, u"  文件(&F) "_s},
        {u"MainFrm.N2"_s, u""_s},
        {u"Unknown"_s, u""_s},
        {u""_s, u""_s},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Key.toStdString());
        // Passing true asks for markers to be turned back into breaks. Texts without markers come
        // back unchanged.
        EXPECT_EQ(fl.GetConst(c.Key, true), c.Text);
    }
    // Only registered keys are listed, each in its first spelling. The order is not the order of
    // registration: MainFrm.N1 comes before NewFL, and the blank N2 is absent.
    EXPECT_EQ(fl.Keys(), (QStringList{u"MainFrm.N1"_s, u"NewFL"_s}));
}

TEST(TeLanguage, LineBreaksAreStoredAsMarkers)
{
    struct TCase
    {
        QString Text;
        QString Stored;
        QString Replaced;
    };
    // CR, LF and CRLF are each one break, stored as #*#, and each marker comes back as a lone CR.
    // A #*# already in the text cannot be told apart from a stored break.
    const TCase cases[] = {
        {u"a\r\nb"_s, u"a#*#b"_s, u"a\rb"_s},
        {u"a\rb\nc"_s, u"a#*#b#*#c"_s, u"a\rb\rc"_s},
        {u"a\n\rb"_s, u"a#*##*#b"_s, u"a\r\rb"_s},  // LF then CR is two breaks
        {u"a\r\n\r\nb"_s, u"a#*##*#b"_s, u"a\r\rb"_s},
        {u"plain #*# marker"_s, u"plain #*# marker"_s, u"plain \r marker"_s},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Stored.toStdString());
        // Each case uses a fresh instance, because an earlier registration of K would otherwise
        // stand.
        TeLanguage fl;
        fl.AddConst(u"K"_s, c.Text);
        EXPECT_EQ(fl.GetConst(u"K"_s, false), c.Stored);
        EXPECT_EQ(fl.GetConst(u"K"_s, true), c.Replaced);
    }
}

TEST(TeLanguage, FormatFormFillsTheArguments)
{
    TeLanguage fl;
    fl.AddConst(u"BefDelConf"_s, u"确认要删除[%s]吗！"_s);
    fl.AddConst(u"FileExist"_s, u"文件[%s]已存在，\r\n确认要覆盖吗？"_s);
    // The overload that takes an argument list fills %s, and its last argument still chooses
    // whether markers become CR.
    EXPECT_EQ(fl.GetConst(u"BefDelConf"_s, {u"abc"_s}, true), u"确认要删除[abc]吗！"_s);
    EXPECT_EQ(fl.GetConst(u"FileExist"_s, {u"a.txt"_s}, true), u"文件[a.txt]已存在，\r确认要覆盖吗？"_s);
    EXPECT_EQ(fl.GetConst(u"FileExist"_s, {u"a.txt"_s}, false), u"文件[a.txt]已存在，#*#确认要覆盖吗？"_s);
    // An unknown key gives empty text even when arguments are passed.
    EXPECT_EQ(fl.GetConst(u"Missing"_s, {u"x"_s}, true), u""_s);
    // A pattern without its argument is an error of the caller.
    EXPECT_THROW(fl.GetConst(u"BefDelConf"_s, {}, true), TFormatError);
}

TEST(TeLanguage, SaveToFileWritesTheSectionInKeyOrderAndTheTraditionalCopy)
{
    TTempHome home;
    const QString file = home.File(u"Big5.ini"_s);
    TeLanguage fl;
    fl.AddConst(u"b"_s, u"爱"_s);
    fl.AddConst(u"A"_s, u"碍\r\n蔼"_s);
    fl.AddConst(u"c"_s, u"皑 test"_s);

    fl.SaveToFile(file, u"MainFrm"_s, false);
    EXPECT_FALSE(QFileInfo::exists(file)); // outside test mode nothing is written

    // The section already in the file is kept, and MainFrm is appended after it.
    home.Write(u"Big5.ini"_s, ToAnsi(u"[OtherFrm]\r\nx=发\r\n"_s));
    fl.SaveToFile(file, u"MainFrm"_s, true);
    // Keys come out as A, b, c, whatever order they were added in. The CRLF inside A's text is
    // written as the marker.
    EXPECT_EQ(home.Read(u"Big5.ini"_s),
              ToAnsi(u"[OtherFrm]\r\nx=发\r\n[MainFrm]\r\nA=碍#*#蔼\r\nb=爱\r\nc=皑 test\r\n"_s));
    // The whole file, trimmed, with simplified characters replaced, in the ANSI code page.
    EXPECT_EQ(home.Read(u"_Big5.ini"_s),
              ToAnsi(u"[OtherFrm]\r\nx=發\r\n[MainFrm]\r\nA=礙#*#藹\r\nb=愛\r\nc=皚 test"_s));
}

TEST(TeLanguage, LoadFromFileReplacesEveryKeyAndEmptiesMissingOnes)
{
    TTempHome home;
    // The file spells the key newrw, and it still replaces NewRW. NewFL does not appear in the
    // section.
    home.Write(u"Big5.ini"_s, ToAnsi(u"[MainFrm]\r\nMainFrm.N1=檔案#*#(&F)\r\nnewrw=新規則\r\n[Empty]\r\n"_s));
    TeLanguage fl;
    fl.AddConst(u"MainFrm.N1"_s, u"文件(&F)"_s);
    fl.AddConst(u"NewRW"_s, u"新规则"_s);
    fl.AddConst(u"NewFL"_s, u"新分类"_s);
    // The section is found ignoring case, as keys are.
    fl.LoadFromFile(home.File(u"Big5.ini"_s), u"mainfrm"_s);
    EXPECT_EQ(fl.GetConst(u"MainFrm.N1"_s, true), u"檔案\r(&F)"_s);
    EXPECT_EQ(fl.GetConst(u"NewRW"_s, true), u"新規則"_s);
    EXPECT_EQ(fl.GetConst(u"NewFL"_s, true), u""_s);
    // A key missing from the file keeps its registration and is given empty text, not removed.
    EXPECT_TRUE(fl.HasKey(u"NewFL"_s));

    // [Empty] exists but holds no keys, so every registered key becomes empty.
    fl.LoadFromFile(home.File(u"Big5.ini"_s), u"Empty"_s);
    for (const QString &key : fl.Keys())
        EXPECT_EQ(fl.GetConst(key, true), u""_s) << key.toStdString();

    // A missing file reads as a file without the section.
    TeLanguage other;
    other.AddConst(u"K"_s, u"v"_s);
    other.LoadFromFile(home.File(u"missing.ini"_s), u"MainFrm"_s);
    EXPECT_EQ(other.GetConst(u"K"_s, true), u""_s);
}

TEST(SimpleTraditional, TableCoversGb2312LevelOneInOrder)
{
    const auto table = SimpleTraditionalTable();
    ASSERT_GE(table.size(), 3754u);
    EXPECT_EQ(table[0].Simple, u'啊');
    EXPECT_EQ(table[1].Simple, u'阿');
    EXPECT_EQ(table[2].Simple, u'埃');
    // The first three entries have no traditional form of their own and map to themselves.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(table[i].Traditional, table[i].Simple);
    struct TCase
    {
        QChar Simple;
        QChar Traditional;
    };
    // Characters outside the table, such as A, and characters that are already traditional come
    // back unchanged.
    const TCase cases[] = {{u'皑', u'皚'}, {u'蔼', u'藹'}, {u'碍', u'礙'}, {u'爱', u'愛'},
                           {u'啊', u'啊'}, {u'A', u'A'}, {u'皚', u'皚'}};
    for (const TCase &c : cases)
        EXPECT_EQ(SimpleToTraditionalChar(c.Simple), c.Traditional) << QString(c.Simple).toStdString();
    std::size_t changed = 0;
    for (const TSimpleTraditionalPair &pair : table)
        changed += pair.Simple != pair.Traditional ? 1 : 0;
    // About a third of the level-1 characters have a traditional form of their own.
    EXPECT_GT(changed, 1200u);
    EXPECT_LT(changed, 1400u);
    // The string form converts character by character and leaves ASCII as it is.
    EXPECT_EQ(SimpleToTraditional(u"采集规则 rule"_s), u"採集規則 rule"_s);
}

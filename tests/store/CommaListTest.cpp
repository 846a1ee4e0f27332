/*
 * WriteCommaList and ReadCommaList are checked against each other and against hand-written texts,
 * along with the line helpers SplitLines, JoinLines and TrimText. The writer quotes an item only
 * when it has spaces, commas, quotes or control characters, or when it is the only item and is
 * empty; quotes inside are doubled. The reader also accepts looser text that the writer never
 * produces.
 */
#include "CommaList.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct TWriteCase
{
    QStringList Items;
    QString Text;
};

// Each written text must also read back into the items it came from.
const TWriteCase WriteCases[] = {
    {{u"a"_s, u"b c"_s, u"d,e"_s, u"f\"g"_s, QString()}, uR"(a,"b c","d,e","f""g",)"_s},
    {{QString(), QString()}, u","_s},
    {{QString()}, u"\"\""_s},
    {{}, QString()},
    {{u"x"_s}, u"x"_s},
    {{u"tab\there"_s, u"cr\rlf\n"_s}, u"\"tab\there\",\"cr\rlf\n\""_s},
    {{u"\u4e2d\u6587"_s, u"a'b"_s}, u"\u4e2d\u6587,a'b"_s},
    {{u"\"\""_s}, u"\"\"\"\"\"\""_s},
    {{uR"(""x y"",)"_s}, uR"("""""x y"""",")"_s},
    {{QString(), u"a"_s, QString()}, u",a,"_s},
    {{u" lead"_s, u"trail "_s}, u"\" lead\",\"trail \""_s},
    // A U+0000 ends an unquoted read, so an item holding one is quoted and survives.
    {{QStringView(u"a\0b", 3).toString(), u"c"_s}, QStringView(u"\"a\0b\",c", 7).toString()},
};

// Every case is checked both ways: items to text, and text back to the same items.
TEST(CommaList, WritesAndReadsBack)
{
    for (const TWriteCase &c : WriteCases) {
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(WriteCommaList(c.Items), c.Text);
        EXPECT_EQ(ReadCommaList(c.Text), c.Items);
    }
}

struct TReadCase
{
    QString Text;
    QStringList Items;
};

// The reader splits at unquoted spaces as well as commas. A trailing comma adds an empty item, a
// quote never closed takes the rest of the text, and a closing quote ends the item. For example
// "a"b,c reads as a, b and c.
TEST(CommaList, ReaderAcceptsMoreThanTheWriterProduces)
{
    const TReadCase cases[] = {
        {u"a , b ,"_s, {u"a"_s, u"b"_s, QString()}},
        {u"a b"_s, {u"a"_s, u"b"_s}},
        {u"  \t a"_s, {u"a"_s}},
        {u"\"open, never closed"_s, {u"open, never closed"_s}},
        {u"a,\"b\"\"c"_s, {u"a"_s, u"b\"c"_s}},
        {u"\"a\"b,c"_s, {u"a"_s, u"b"_s, u"c"_s}},
        {u"a\"b"_s, {u"a\"b"_s}},
        {u",,"_s, {QString(), QString(), QString()}},
        {u"a,  "_s, {u"a"_s}},          // the comma is not the last character: no empty item
        {u"   "_s, {}},
        {QStringView(u"a\0,b", 4).toString(), {u"a"_s}},
        {u"x,\r\n y"_s, {u"x"_s, u"y"_s}},
        {u"\"\","_s, {QString(), QString()}},
    };
    for (const TReadCase &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(ReadCommaList(c.Text), c.Items);
    }
}

// An inner list written as one item of an outer list is quoted a second time, and reading twice
// restores it.
TEST(CommaList, NestedListsSurviveTwoLevels)
{
    const QStringList inner = {u"l1"_s, u"l2 \"q\""_s, QString(), u"a,b"_s};
    const QStringList outer = {u"NAME"_s, WriteCommaList(inner), u"x"_s};
    const QStringList back = ReadCommaList(WriteCommaList(outer));
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(ReadCommaList(back[1]), inner);
}

// CR, LF and CRLF each end a line, and a final break adds no empty line. JoinLines ends every
// line, the last included, with CRLF. TrimText removes only U+0000..U+0020 from both ends.
TEST(TextLines, SplitTrimAndJoin)
{
    EXPECT_EQ(SplitLines(u"a\r\nb\rc\nd"), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
    EXPECT_EQ(SplitLines(u"a\r\n"), QStringList{u"a"_s});
    EXPECT_EQ(SplitLines(u"\n\na"), (QStringList{QString(), QString(), u"a"_s}));
    EXPECT_EQ(SplitLines(u"a\r\r\nb"), (QStringList{u"a"_s, QString(), u"b"_s}));
    EXPECT_EQ(SplitLines(u""), QStringList{});
    EXPECT_EQ(JoinLines({u"a"_s, QString()}), u"a\r\n\r\n"_s);
    EXPECT_EQ(JoinLines({}), QString());

    EXPECT_EQ(TrimText(u"  abc "), u"abc"_s);
    EXPECT_EQ(TrimText(u"\t\r\n\x01x y\x1f"), u"x y"_s);
    EXPECT_EQ(TrimText(QStringView(u"\0a\0", 3)), u"a"_s);
    EXPECT_EQ(TrimText(u"\u3000a\u3000"), u"\u3000a\u3000"_s);   // only U+0000..U+0020 count
    EXPECT_EQ(TrimText(u"   "), QString());
}

} // namespace

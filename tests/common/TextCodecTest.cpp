#include "QtPrinters.h"
#include "SafeFile.h"
#include "TempHome.h"
#include "TextCodec.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(TextCodec, ReadsCodePage936BytesAsTheirChineseText)
{
    // "中文abc汉字" as a Windows program on a Simplified Chinese system writes it.
    const QByteArray cp936 = "\xD6\xD0\xCE\xC4" "abc" "\xBA\xBA\xD7\xD6";
    const TDecodedText decoded = DecodeText(cp936);
    EXPECT_EQ(decoded.Text, u"中文abc汉字"_s);
    EXPECT_EQ(decoded.Encoding, TTextEncoding::Ansi);
    EXPECT_EQ(ToAnsi(u"中文abc汉字"_s), cp936);
}

TEST(TextCodec, EveryEncodingRoundTripsEveryCharacter)
{
    // Characters outside code page 936 (an emoji, a rare CJK extension character) must survive too.
    const QString text = u"规则 \"a,b\"\r\n€ 😀 𠀀 ÿ tab\t"_s;
    const struct
    {
        TTextEncoding Encoding;
        QByteArray Mark;
    } cases[] = {
        {TTextEncoding::Ansi, QByteArray()},
        {TTextEncoding::Utf8Bom, "\xEF\xBB\xBF"},
        {TTextEncoding::Utf16LeBom, "\xFF\xFE"},
        {TTextEncoding::Utf16BeBom, "\xFE\xFF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Encoding));
        const QByteArray bytes = EncodeText(text, c.Encoding);
        EXPECT_TRUE(bytes.startsWith(c.Mark));
        const TDecodedText decoded = DecodeText(bytes);
        EXPECT_EQ(decoded.Text, text);
        EXPECT_EQ(decoded.Encoding, c.Encoding);
    }
}

TEST(TextCodec, BrokenBytesBecomeReplacementCharactersAndNothingElseIsLost)
{
    const struct
    {
        QByteArray Bytes;
        QString Expected;
    } cases[] = {
        {"ab\xD6", u"ab\uFFFD"_s},                  // a two-byte character cut short at the end
        {"\xFF" "ab", u"\uFFFDab"_s},               // a byte that starts no character
        {"\xD6\xD0\xFF\xD6\xD0", u"中\uFFFD中"_s},   // the text after a bad byte still reads
        {QByteArray::fromHex("fffe610062"), u"a\uFFFD"_s}, // UTF-16 with an odd last byte
        {"", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Bytes.toHex().toStdString());
        EXPECT_EQ(DecodeText(c.Bytes).Text, c.Expected);
    }
}

TEST(TextCodec, ALoneSurrogateIsWrittenAsAQuestionMark)
{
    const QString text = u"a"_s + QChar(0xD800) + u"b中"_s;
    EXPECT_EQ(FromAnsi(ToAnsi(text)), u"a?b中"_s);
}

TEST(SafeFile, WritesReplacesAndReportsFailureWithThePath)
{
    TTempHome home;
    const QString path = home.File(u"data.dat"_s);
    WriteFileAtomically(path, "first");
    WriteFileAtomically(path, "second, longer");
    EXPECT_EQ(ReadWholeFile(path), QByteArray("second, longer"));

    const QString impossible = home.File(u"data.dat/inside.dat"_s);
    try {
        WriteFileAtomically(impossible, "x");
        FAIL() << "writing below a file must fail";
    } catch (const TFileError &error) {
        EXPECT_EQ(error.Path(), impossible);
    }
    EXPECT_EQ(ReadWholeFile(path), QByteArray("second, longer"));
    EXPECT_THROW(ReadWholeFile(home.File(u"missing.dat"_s)), TFileError);
}

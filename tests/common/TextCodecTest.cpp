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

// Every line of a text alone, the way the record store converts a large text block.
QList<qsizetype> CutsAfterLineFeeds(QByteArrayView bytes, QByteArrayView lineFeed)
{
    QList<qsizetype> cuts;
    for (qsizetype at = bytes.indexOf(lineFeed); at >= 0; at = bytes.indexOf(lineFeed, at + 1))
        if (at % lineFeed.size() == 0)
            cuts.append(at + lineFeed.size());
    cuts.append(bytes.size());
    return cuts;
}

TEST(TextCodec, PiecesCutAfterLineFeedsGiveTheWholeText)
{
    // Lines of every kind: empty, ASCII only, Chinese, outside the BMP, one that starts with U+FEFF,
    // a cut-short character right before a line feed, a broken byte at the very end.
    const QString text = u"\n规则,\"a\"\r\n\nplain ascii line\n😀𠀀 € 中\n\uFEFF\n末行"_s;
    const struct
    {
        TTextEncoding Encoding;
        QByteArray LineFeed;
    } cases[] = {
        {TTextEncoding::Ansi, "\n"},
        {TTextEncoding::Utf8Bom, "\n"},
        {TTextEncoding::Utf16LeBom, QByteArray("\n\0", 2)},
        {TTextEncoding::Utf16BeBom, QByteArray("\0\n", 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Encoding));
        const QByteArrayView mark = EncodingMark(c.Encoding);
        const QByteArray whole = EncodeText(text, c.Encoding);
        ASSERT_TRUE(whole.startsWith(mark));
        qsizetype markSize = -1;
        EXPECT_EQ(DetectEncoding(whole, &markSize), c.Encoding);
        EXPECT_EQ(markSize, mark.size());

        // Encoding line by line into one growing buffer gives the bytes of the whole text.
        QByteArray pieced = mark.toByteArray();
        qsizetype from = 0;
        for (qsizetype at = text.indexOf(u'\n'); from < text.size(); at = text.indexOf(u'\n', from)) {
            const qsizetype to = at < 0 ? text.size() : at + 1;
            AppendEncoded(pieced, QStringView(text).sliced(from, to - from), c.Encoding);
            from = to;
        }
        EXPECT_EQ(pieced, whole);

        // Decoding line by line gives the text of the whole, broken bytes included.
        const QByteArray broken = whole + c.LineFeed + QByteArray("\xD6\xD0\x81", 3) + c.LineFeed + "\xFF";
        const QByteArrayView body = QByteArrayView(broken).sliced(markSize);
        QString decoded;
        qsizetype start = 0;
        for (const qsizetype cut : CutsAfterLineFeeds(body, c.LineFeed)) {
            AppendDecoded(decoded, body.sliced(start, cut - start), c.Encoding);
            start = cut;
        }
        const TDecodedText expected = DecodeText(broken);
        EXPECT_EQ(expected.Encoding, c.Encoding);
        EXPECT_TRUE(expected.Text.startsWith(text));
        EXPECT_EQ(decoded, expected.Text);
    }
}

TEST(TextCodec, AppendingKeepsWhatIsAlreadyThere)
{
    QByteArray bytes = "head:";
    AppendEncoded(bytes, u"中a"_s, TTextEncoding::Ansi);
    AppendEncoded(bytes, u"b"_s, TTextEncoding::Utf16BeBom);
    EXPECT_EQ(bytes, QByteArray("head:\xD6\xD0" "a" "\0b", 10));

    QString text = u"head:"_s;
    AppendDecoded(text, "\xD6\xD0", TTextEncoding::Ansi);
    AppendDecoded(text, "\xEF\xBB\xBFz", TTextEncoding::Utf8Bom);
    EXPECT_EQ(text, u"head:中\uFEFFz"_s);

    qsizetype markSize = -1;
    EXPECT_EQ(DetectEncoding("\xEF\xBB", &markSize), TTextEncoding::Ansi);
    EXPECT_EQ(markSize, 0);
    EXPECT_TRUE(EncodingMark(TTextEncoding::Ansi).isEmpty());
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

#include "LargePages.h"
#include "QtPrinters.h"
#include "SafeFile.h"
#include "TempHome.h"
#include "TextCodec.h"

#include <QFile>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <random>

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

TEST(TextCodec, FilesNamedOnTheCommandLineAreReadByMarkThenUtf8ThenGb18030)
{
    const struct
    {
        const char *Name;
        QByteArray Bytes;
        QString Expected;
    } cases[] = {
        {"utf-8 without mark", "unit \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80", u"unit 中文 😀"_s},
        {"gb18030", "unit \xD6\xD0\xCE\xC4", u"unit 中文"_s},
        {"utf-8 with mark", "\xEF\xBB\xBF\xE4\xB8\xAD", u"中"_s},
        {"utf-16 le with mark", QByteArray::fromHex("fffe2d4e"), u"中"_s},
        // One byte that is not UTF-8 (here a character cut short at the end) makes GB18030 read them all.
        {"utf-8 cut short", "ab\xE4\xB8", u"ab涓"_s},
        {"one bad byte in utf-8", "\xE4\xB8\xAD\xFF", u"涓\uFFFD\uFFFD"_s},
        {"ascii", "plain", u"plain"_s},
        {"empty", "", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DecodeFileText(c.Bytes), c.Expected);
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

TEST(TextCodec, RoomReservedForTheWholeTakesEveryPieceWithoutMovingIt)
{
    // Each text at the worst ratio of its encoding, so that room short by a byte shows: lines of
    // characters of four GB18030 bytes (three in UTF-8), a lone surrogate, and bytes that each
    // read as one U+FFFD or an odd byte at the end of UTF-16.
    const struct
    {
        TTextEncoding Encoding;
        QChar Widest;
        QByteArray LineFeed;
        QByteArray Broken;
    } cases[] = {
        {TTextEncoding::Ansi, QChar(0x0080), "\n", "\xFF\xFF\xFF\xFF\xFF\xFF\n\x80\x80\x80\n\xFF"},
        {TTextEncoding::Utf8Bom, QChar(0x4E2D), "\n", "\xFF\xFF\xFF\xFF\xFF\xFF\n\xC3\xC3\xC3\n\xFF"},
        {TTextEncoding::Utf16LeBom, QChar(0x4E2D), QByteArray("\n\0", 2), "\x01"},
        {TTextEncoding::Utf16BeBom, QChar(0x4E2D), QByteArray("\0\n", 2), "\x01"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Encoding));
        const QString line = QString(6, c.Widest) + u'\n';
        const QString text = line + line + line + QChar(0xDC00) + c.Widest + c.Widest;
        QByteArray bytes;
        ReserveEncoded(bytes, text.size(), c.Encoding);
        const char *const bytesAt = bytes.constData();
        for (qsizetype from = 0; from < text.size(); from += line.size())
            AppendEncoded(bytes, QStringView(text).sliced(from, qMin(line.size(), text.size() - from)), c.Encoding);
        EXPECT_EQ(bytes.constData(), bytesAt);
        EXPECT_EQ(EncodingMark(c.Encoding) + bytes, EncodeText(text, c.Encoding));

        const QByteArray input = bytes + c.LineFeed + c.Broken;
        QString decoded;
        ReserveDecoded(decoded, input.size(), c.Encoding);
        const QChar *const textAt = decoded.constData();
        qsizetype start = 0;
        for (const qsizetype cut : CutsAfterLineFeeds(input, c.LineFeed)) {
            AppendDecoded(decoded, QByteArrayView(input).sliced(start, cut - start), c.Encoding);
            start = cut;
        }
        EXPECT_EQ(decoded.constData(), textAt);
        EXPECT_EQ(decoded, DecodeText(EncodingMark(c.Encoding) + input).Text);
    }
}

TEST(TextCodec, ATextOfManyMegabytesRoundTripsInEveryEncoding)
{
    // Large enough that every buffer takes the way of many megabytes (advised for large pages).
    QString text;
    const QString line = u"北京市海淀区,\"quoted\" 😀 ascii only here,€\r\n"_s;
    while (text.size() < 3'000'000)
        text += line;
    for (const TTextEncoding encoding :
         {TTextEncoding::Ansi, TTextEncoding::Utf8Bom, TTextEncoding::Utf16LeBom, TTextEncoding::Utf16BeBom}) {
        SCOPED_TRACE(static_cast<int>(encoding));
        const QByteArray bytes = EncodeText(text, encoding);
        const TDecodedText decoded = DecodeText(bytes);
        EXPECT_EQ(decoded.Encoding, encoding);
        EXPECT_TRUE(decoded.Text == text); // not EXPECT_EQ: a failure would print megabytes
        const QByteArray lineBytes = EncodeText(line, encoding).sliced(EncodingMark(encoding).size());
        EXPECT_TRUE(bytes == EncodingMark(encoding).toByteArray() + lineBytes.repeated(text.size() / line.size()));
    }
}

TEST(TextCodec, AFileOfManyMegabytesWithoutMarkReadsWholeAsUtf8)
{
    // Past the size from which a file is read, and its text decoded, into advised buffers.
    QString text;
    const QString line = u"<li>北京市海淀区 😀 ascii only here,€</li>\r\n"_s;
    while (EncodeText(line, TTextEncoding::Utf8Bom).size() * (text.size() / line.size()) < LargePageWorthwhile + 4096)
        text += line;
    const QByteArray bytes = EncodeText(text, TTextEncoding::Utf8Bom).sliced(EncodingMark(TTextEncoding::Utf8Bom).size());
    TTempHome home;
    const QString path = home.File(u"page.html"_s);
    WriteFileAtomically(path, bytes);
    const QByteArray read = ReadWholeFile(path);
    EXPECT_TRUE(read == bytes);   // not EXPECT_EQ: a failure would print megabytes
    EXPECT_TRUE(DecodeFileText(read) == text);
    // One byte that is not UTF-8 at the very end still makes the whole file GB18030.
    const QByteArray broken = read + QByteArray("\xFF");
    EXPECT_TRUE(DecodeFileText(broken) == DecodeText(broken).Text);
}

TEST(TextCodec, Utf8ReadsAndWritesAsQtsWholeTextFunctions)
{
    // Broken UTF-8 of every kind, and text with lone surrogates: the piecewise converter must
    // give what QString::fromUtf8 and toUtf8 give.
    const QByteArray brokenBytes[] = {
        "\xC3", "a\xE4\xB8", "\x80\xBF", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
        "\xFF\xFEz", "\xF0\x9F\x98", "\xE4\xB8\xAD\xC3(",
    };
    for (const QByteArray &bytes : brokenBytes) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        QString decoded;
        AppendDecoded(decoded, bytes, TTextEncoding::Utf8Bom);
        EXPECT_EQ(decoded, QString::fromUtf8(bytes));
    }
    const QString texts[] = {
        QString(QChar(0xD800)), u"a"_s + QChar(0xDC00) + u"b"_s, QString(QChar(0xDBFF)) + QChar(0xD800) + QChar(0xDC00),
        u"\uFEFF😀中\u07FF\u0800\uFFFF\U0010FFFF"_s + QChar(0xDBFF),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2).toHex().toStdString());
        QByteArray encoded;
        AppendEncoded(encoded, text, TTextEncoding::Utf8Bom);
        EXPECT_EQ(encoded, text.toUtf8());
    }
    // ASCII runs of every length between the other characters, for the block-wise copy.
    QString runs;
    for (int i = 0; i < 200; ++i)
        runs += QString(i % 19, u'x') + (i % 3 == 0 ? QString(QChar(0xD800)) : u"中😀é"_s);
    QByteArray encoded;
    AppendEncoded(encoded, runs, TTextEncoding::Utf8Bom);
    EXPECT_EQ(encoded, runs.toUtf8());

    // Except in one place: fromUtf8 drops a U+FEFF at the start, which lost it from a text that
    // began with one once the file's mark was read; it is kept now, so that such a text round trips.
    const QString startsWithMark = u"\uFEFFfirst"_s;
    EXPECT_EQ(DecodeText(EncodeText(startsWithMark, TTextEncoding::Utf8Bom)).Text, startsWithMark);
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

// The conversion as it was before the tables: iconv on the whole text, and wherever it stops,
// one U+FFFD (or '?' when encoding) and on past one byte (or one unit). The tables must agree
// with it everywhere.
class TReferenceIconv
{
public:
    TReferenceIconv(const char *to, const char *from) : FHandle(iconv_open(to, from)) {}
    ~TReferenceIconv() { iconv_close(FHandle); }
    iconv_t Handle() const { return FHandle; }

private:
    iconv_t FHandle;
};

const char *NativeUtf16Name()
{
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
}

QString ReferenceDecode(const QByteArray &bytes)
{
    static const TReferenceIconv decoder(NativeUtf16Name(), "GB18030");
    iconv(decoder.Handle(), nullptr, nullptr, nullptr, nullptr);
    QString result(bytes.size(), Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *out = reinterpret_cast<char *>(result.data());
    size_t outLeft = size_t(bytes.size()) * sizeof(char16_t);
    while (inLeft > 0) {
        if (iconv(decoder.Handle(), &in, &inLeft, &out, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG || outLeft < sizeof(char16_t))
            break;
        const char16_t replacement = QChar::ReplacementCharacter;
        memcpy(out, &replacement, sizeof replacement);
        out += sizeof replacement;
        outLeft -= sizeof replacement;
        ++in;
        --inLeft;
        iconv(decoder.Handle(), nullptr, nullptr, nullptr, nullptr);
    }
    result.truncate(reinterpret_cast<const QChar *>(out) - result.constData());
    return result;
}

QByteArray ReferenceEncode(const QString &text)
{
    static const TReferenceIconv encoder("GB18030", NativeUtf16Name());
    iconv(encoder.Handle(), nullptr, nullptr, nullptr, nullptr);
    QByteArray result(text.size() * 4, Qt::Uninitialized);
    char *in = reinterpret_cast<char *>(const_cast<QChar *>(text.constData()));
    size_t inLeft = size_t(text.size()) * sizeof(char16_t);
    char *out = result.data();
    size_t outLeft = size_t(result.size());
    while (inLeft > 0) {
        if (iconv(encoder.Handle(), &in, &inLeft, &out, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG || outLeft == 0)
            break;
        *out++ = '?';
        --outLeft;
        in += sizeof(char16_t);
        inLeft -= inLeft >= sizeof(char16_t) ? sizeof(char16_t) : inLeft;
        iconv(encoder.Handle(), nullptr, nullptr, nullptr, nullptr);
    }
    result.truncate(out - result.constData());
    return result;
}

QByteArray FourByteCode(quint32 linear)
{
    const char code[4] = {char(0x81 + linear / 12600), char(0x30 + linear / 1260 % 10), char(0x81 + linear / 10 % 126),
                          char(0x30 + linear % 10)};
    return QByteArray(code, 4);
}

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int value : values)
        bytes += char(value);
    return bytes;
}

QString FromCodePoint(char32_t codePoint)
{
    return QString::fromUcs4(&codePoint, 1);
}

// Collects where the codec and iconv differ, so that a failure names the first few codes.
struct TDifferences
{
    QStringList First;
    int Count = 0;
    void Add(const QString &what)
    {
        if (++Count <= 10)
            First.append(what);
    }
};

void PrintTo(const TDifferences &differences, std::ostream *os)
{
    *os << differences.Count << " differences, first: " << differences.First.join(u"; "_s).toStdString();
}

TEST(Gb18030Codec, EveryCodeDecodesAsIconvDecodesIt)
{
    TDifferences differences;
    auto compare = [&](const QByteArray &bytes) {
        const QString expected = ReferenceDecode(bytes);
        if (FromAnsi(bytes) != expected)
            differences.Add(QString::fromLatin1(bytes.left(8).toHex()));
    };
    // Every two-byte code with a valid trail, and leads with trails that are not valid.
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x00; trail <= 0xFF; ++trail)
            compare(Bytes({lead, trail}));
    // Every four-byte code of the BMP, and the unused codes between it and the planes above.
    for (quint32 linear = 0; linear < (0x90 - 0x81) * 12600; ++linear)
        compare(FourByteCode(linear));
    // Every code above the BMP and the unused ones after U+10FFFF, a thousand codes a text, so
    // that each character is also read right after another.
    constexpr quint32 lastLinear = (0xFE - 0x81 + 1) * 12600;
    for (quint32 from = (0x90 - 0x81) * 12600; from < lastLinear; from += 1000) {
        QByteArray block;
        for (quint32 linear = from; linear < qMin(from + 1000, lastLinear); ++linear)
            block += FourByteCode(linear);
        compare(block);
    }
    EXPECT_EQ(differences.Count, 0) << ::testing::PrintToString(differences);
}

TEST(Gb18030Codec, EveryCharacterEncodesAsIconvEncodesIt)
{
    TDifferences differences;
    auto compare = [&](const QString &text) {
        if (ToAnsi(text) != ReferenceEncode(text))
            differences.Add(QString::number(text.at(0).unicode(), 16) + u" +"_s + QString::number(text.size()));
    };
    // Each BMP character alone (U+FFFE and U+FFFF too); surrogates are the lone ones, '?' each.
    for (char32_t unit = 0; unit < 0x10000; ++unit)
        compare(QString(QChar(char16_t(unit))));
    // Every character above the BMP, a thousand a text.
    for (char32_t from = 0x10000; from <= 0x10FFFF; from += 1000) {
        QString block;
        for (char32_t codePoint = from; codePoint < qMin<char32_t>(from + 1000, 0x110000); ++codePoint)
            block += FromCodePoint(codePoint);
        compare(block);
    }
    EXPECT_EQ(differences.Count, 0) << ::testing::PrintToString(differences);
}

TEST(Gb18030Codec, BrokenAndRandomTextConvertsAsIconvConvertsIt)
{
    std::mt19937 random(20261213);
    auto pick = [&](int from, int to) { return int(from + random() % unsigned(to - from + 1)); };
    // Pieces that make up a text: good characters of every length and every kind of fault.
    auto piece = [&]() -> QByteArray {
        switch (pick(0, 11)) {
        case 0: return QByteArray(pick(1, 40), char(pick(0x00, 0x7F))); // runs across the fast path's blocks
        case 1: return Bytes({pick(0x81, 0xFE), pick(0x40, 0xFE)});
        case 2: return FourByteCode(quint32(pick(0, 39419)));
        case 3: return FourByteCode(quint32(pick((0x90 - 0x81) * 12600, (0xE4 - 0x81) * 12600)));
        case 4: return QByteArray(1, char(pick(0x81, 0xFE)));                          // a lone lead byte
        case 5: return QByteArray(1, pick(0, 1) ? '\x80' : '\xFF');
        case 6: return Bytes({pick(0x81, 0xFE), pick(0, 1) ? 0x7F : pick(0x00, 0x2F)}); // bad trail
        case 7: return FourByteCode(quint32(pick(0, 39419))).left(pick(1, 3));      // cut short
        case 8: return Bytes({pick(0x81, 0xFE), pick(0x30, 0x39), pick(0x00, 0x80)});
        case 9: return FourByteCode(quint32(pick(39420, (0xFE - 0x81 + 1) * 12600 - 1))); // unused or out of range
        case 10: return Bytes({pick(0x81, 0xFE), pick(0x30, 0x39), pick(0x81, 0xFE), pick(0x3A, 0xFF)});
        default: return QByteArray(1, char(pick(0x00, 0xFF)));
        }
    };
    TDifferences decodeDifferences;
    for (int round = 0; round < 5000; ++round) {
        QByteArray bytes;
        for (int n = pick(1, 12); n > 0; --n)
            bytes += piece();
        if (FromAnsi(bytes) != ReferenceDecode(bytes))
            decodeDifferences.Add(QString::fromLatin1(bytes.toHex()));
    }
    EXPECT_EQ(decodeDifferences.Count, 0) << ::testing::PrintToString(decodeDifferences);

    // Text with lone and reversed surrogates, characters iconv has no code for, and ASCII runs
    // long enough for the fast path to start and stop at every place of its blocks.
    const char16_t units[] = {u'a', u'\n', 0x00E9, 0x4E2D, 0xE78D, 0xE5E5, 0xFFFF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF};
    TDifferences encodeDifferences;
    for (int round = 0; round < 5000; ++round) {
        QString text;
        for (int n = pick(1, 16); n > 0; --n) {
            if (pick(0, 3) == 0)
                text += QString(pick(1, 40), u'x');
            else
                text += QChar(units[pick(0, int(std::size(units)) - 1)]);
        }
        if (ToAnsi(text) != ReferenceEncode(text))
            encodeDifferences.Add(QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2).toHex()));
    }
    EXPECT_EQ(encodeDifferences.Count, 0) << ::testing::PrintToString(encodeDifferences);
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

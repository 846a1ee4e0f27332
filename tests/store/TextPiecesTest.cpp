/*
 * Checks that a line reader fed by a device in pieces yields exactly the lines got by decoding all
 * the bytes at once and splitting them. The check runs on random damaged input in four encodings.
 * It also checks that a device holding fewer bytes than its source announces raises a read error.
 * LinesInPieces wraps the bytes in a QBuffer and pulls lines from TLineReader until AtEnd.
 * LinesOfWhole builds the reference lines with AppendDecoded and SplitLines.
 */
#include "CommaList.h"
#include "StoreError.h"
#include "TextPieces.h"

#include <QBuffer>
#include <QStringList>
#include <gtest/gtest.h>

#include <random>

using namespace Qt::StringLiterals;

namespace {

QStringList LinesInPieces(const QByteArray &bytes, TTextEncoding encoding)
{
    // The buffer must be opened for reading before the source reads from it; the byte count handed
    // to the source is the buffer's real size.
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    TDeviceSource source(device, bytes.size(), u"test"_s);
    TLineReader reader(source, encoding);
    QStringList lines;
    while (!reader.AtEnd())
        lines.append(reader.Next().toString());
    return lines;
}

QStringList LinesOfWhole(const QByteArray &bytes, TTextEncoding encoding)
{
    QString text;
    AppendDecoded(text, bytes, encoding);
    return SplitLines(text);
}

// Bytes a damaged or hostile file may hold: line breaks of every kind, U+0000, lead bytes
// without their trail, half characters, and one line far longer than a piece.
QByteArray HostileBytes(std::mt19937 &random, TTextEncoding encoding)
{
    const bool utf16 = encoding == TTextEncoding::Utf16LeBom || encoding == TTextEncoding::Utf16BeBom;
    QByteArray bytes;
    auto put = [&](char c) {
        // In the UTF-16 encodings a line break goes in as a full two-byte unit in that encoding's
        // byte order, so it reads as a break. Every other byte goes in alone, which leaves the
        // rest of the text as arbitrary, misaligned units.
        if (utf16 && (c == '\n' || c == '\r'))
            bytes.append(encoding == TTextEncoding::Utf16LeBom ? QByteArray(1, c) + '\0' : QByteArray(1, '\0') + c);
        else
            bytes.append(c);
    };
    while (bytes.size() < 3 * TextPieceSize) {
        // Out of each 100 picks: 3 give "\n", 2 give "\r", 1 gives U+0000, 34 give a high byte
        // 0x81..0xFE, and the remaining 60 give a byte 0x20..0x7F.
        const unsigned pick = random() % 100;
        if (pick < 3)
            put('\n');
        else if (pick < 5)
            put('\r');
        else if (pick < 6)
            bytes.append('\0');
        else if (pick < 40)
            bytes.append(char(0x81 + random() % 0x7E));
        else
            bytes.append(char(0x20 + random() % 0x60));
        if (bytes.size() == TextPieceSize / 2)   // a line of one and a half pieces
            bytes.append(QByteArray(TextPieceSize + TextPieceSize / 2, 'x'));
    }
    if (utf16)
        bytes.append('\xD8');   // half a unit at the very end
    return bytes;
}

} // namespace

TEST(TextPieces, LinesReadInPiecesAreTheLinesOfTheWholeText)
{
    // A fixed seed yields the same bytes on every run, so a failure repeats.
    std::mt19937 random(20261213);
    for (TTextEncoding encoding : {TTextEncoding::Ansi, TTextEncoding::Utf8Bom, TTextEncoding::Utf16LeBom,
                                   TTextEncoding::Utf16BeBom}) {
        // Failures are labelled with the encoding's integer value.
        SCOPED_TRACE(int(encoding));
        const QByteArray bytes = HostileBytes(random, encoding);
        const QStringList whole = LinesOfWhole(bytes, encoding);
        // More than 1000 lines makes sure the input really is full of breaks, so the comparison
        // below is not between two near-empty lists.
        ASSERT_GT(whole.size(), 1000);
        EXPECT_TRUE(LinesInPieces(bytes, encoding) == whole);
    }
}

TEST(TextPieces, ADeviceThatEndsEarlyIsAReadError)
{
    QBuffer device;
    device.setData("a\nb\n");
    device.open(QIODevice::ReadOnly);
    // The source is told the device holds 10 bytes while the buffer has 4, so the reader runs out
    // before the announced end.
    TDeviceSource source(device, 10, u"short.dat"_s);
    TLineReader reader(source, TTextEncoding::Ansi);
    try {
        // AtEnd alone must already reach the short read and throw. Reaching the next line means no
        // error came.
        reader.AtEnd();
        FAIL() << "no read error";
    } catch (const EReadError &error) {
        EXPECT_TRUE(error.Message().startsWith(u"Stream read error: short.dat, byte "_s)) << error.what();
    }
}

#include "TextPieces.h"

#include "CommaList.h"
#include "StoreError.h"

#include <QIODevice>

using namespace Qt::StringLiterals;

namespace {

bool IsUtf16(TTextEncoding encoding)
{
    return encoding == TTextEncoding::Utf16LeBom || encoding == TTextEncoding::Utf16BeBom;
}

bool IsLineFeedUnit(QByteArrayView bytes, qsizetype i, TTextEncoding encoding)
{
    return encoding == TTextEncoding::Utf16LeBom ? bytes[i] == '\n' && bytes[i + 1] == '\0'
                                                 : bytes[i] == '\0' && bytes[i + 1] == '\n';
}

// Just past the first or the last line feed of bytes, 0 when there is none. A line feed is
// never part of another character in any of the encodings, so what comes before it decodes
// alone. Slices start on a character boundary, so UTF-16 units start at even offsets.
qsizetype FirstLineEnd(QByteArrayView bytes, TTextEncoding encoding)
{
    if (IsUtf16(encoding)) {
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            if (IsLineFeedUnit(bytes, i, encoding))
                return i + 2;
        return 0;
    }
    return bytes.indexOf('\n') + 1;
}

qsizetype LastLineEnd(QByteArrayView bytes, TTextEncoding encoding)
{
    if (IsUtf16(encoding)) {
        for (qsizetype i = (bytes.size() & ~qsizetype(1)) - 2; i >= 0; i -= 2)
            if (IsLineFeedUnit(bytes, i, encoding))
                return i + 2;
        return 0;
    }
    return bytes.lastIndexOf('\n') + 1;
}

} // namespace

TDeviceSource::TDeviceSource(QIODevice &device, qint64 count, const QString &sourceName)
    : FDevice(device), FLeft(count), FSourceName(sourceName)
{
}

QByteArrayView TDeviceSource::Read()
{
    const qint64 wanted = qMin<qint64>(TextPieceSize, FLeft);
    if (wanted <= 0)
        return {};
    FBuffer.resize(qsizetype(wanted));
    const qint64 got = FDevice.read(FBuffer.data(), wanted);
    if (got != wanted)
        throw EReadError(u"Stream read error: %1, byte %2: %3"_s.arg(FSourceName).arg(FDevice.pos())
                             .arg(got < 0 ? FDevice.errorString() : u"the file ended early"_s));
    FLeft -= got;
    return FBuffer;
}

bool TLineReader::DecodeMore()
{
    FPiece.resize(0);   // keeps the buffer, unlike clear()
    FPos = 0;
    while (!FSourceDone) {
        QByteArrayView slice = FSource.Read();
        if (slice.isEmpty()) {
            FSourceDone = true;
            break;
        }
        if (!FCarry.isEmpty()) {
            // The line begun in the last slice ends in this one (or later).
            const qsizetype first = FirstLineEnd(slice, FEncoding);
            if (first == 0) {
                FCarry += slice;
                continue;
            }
            FCarry += slice.first(first);
            AppendDecoded(FPiece, FCarry, FEncoding);
            FCarry.resize(0);
            slice = slice.sliced(first);
        }
        const qsizetype cut = LastLineEnd(slice, FEncoding);
        AppendDecoded(FPiece, slice.first(cut), FEncoding);
        FCarry += slice.sliced(cut);
        if (!FPiece.isEmpty())
            return true;
    }
    AppendDecoded(FPiece, FCarry, FEncoding);
    FCarry.resize(0);
    return !FPiece.isEmpty();
}

bool TLineReader::AtEnd()
{
    while (FPos >= FPiece.size())
        if (!DecodeMore())
            return true;
    return false;
}

QStringView TLineReader::Next()
{
    AtEnd();
    return NextLine(FPiece, FPos);
}

#pragma once

// Large stored texts are converted a piece of about a megabyte at a time, cut at line ends,
// so that loading or saving a table of any size needs only small conversion buffers and
// never a second copy of the whole text.
#include "TextCodec.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

class QIODevice;

constexpr qsizetype TextPieceSize = qsizetype(1) << 20;

// Where the raw bytes of an encoded text come from, a slice at a time.
class TByteSource
{
public:
    virtual ~TByteSource() = default;
    // The next slice, valid until the next call; empty at the end.
    virtual QByteArrayView Read() = 0;
};

// Exactly count bytes of a device; a device that ends early raises a read error naming
// the source and the byte it stopped at.
class TDeviceSource final : public TByteSource
{
public:
    TDeviceSource(QIODevice &device, qint64 count, const QString &sourceName);
    QByteArrayView Read() override;

private:
    QIODevice &FDevice;
    qint64 FLeft;
    QString FSourceName;
    QByteArray FBuffer;
};

// The lines of an encoded text (no byte-order mark in it), decoded a piece at a time.
// Lines end at CR LF, a lone CR or LF, or U+0000; a break at the very end starts no line.
class TLineReader
{
public:
    TLineReader(TByteSource &source, TTextEncoding encoding) : FSource(source), FEncoding(encoding) {}

    bool AtEnd();
    // The next line, valid until the next call; only when not AtEnd().
    QStringView Next();

private:
    bool DecodeMore();

    TByteSource &FSource;
    TTextEncoding FEncoding;
    QByteArray FCarry;     // the start of a line whose end has not been read yet
    bool FSourceDone = false;
    QString FPiece;
    qsizetype FPos = 0;
};

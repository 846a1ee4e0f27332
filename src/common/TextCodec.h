#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// How a stored text is encoded. Files written on Windows without a byte-order mark are in
// code page 936; we read and write GB18030, which gives the same bytes for every character
// that code page has and can still store every other character, so nothing is ever lost.
enum class TTextEncoding { Ansi, Utf8Bom, Utf16LeBom, Utf16BeBom };

struct TDecodedText
{
    QString Text;
    TTextEncoding Encoding = TTextEncoding::Ansi;
};

// Decodes by the byte-order mark (UTF-8, UTF-16 LE or BE); without one the bytes are GB18030.
// Bytes that are not valid in the encoding become U+FFFD; decoding never fails.
TDecodedText DecodeText(const QByteArray &bytes);

// A file named on the command line (a script unit, a saved page): the byte-order mark decides;
// without one, bytes that are valid UTF-8 are read as UTF-8 (what editors on Linux and saved
// pages write), anything else as GB18030 (what Windows programs write). Never fails.
QString DecodeFileText(QByteArrayView bytes);

// Encodes the text, byte-order mark included for the marked encodings.
QByteArray EncodeText(const QString &text, TTextEncoding encoding);

// The "ANSI" text of the program: GB18030 without a mark.
QByteArray ToAnsi(const QString &text);
QString FromAnsi(const QByteArray &bytes);

// For callers that convert a large text in pieces (the record store works in pieces of about a
// megabyte cut after a line feed), so that neither side needs a second copy of the whole text.

// The byte-order mark written for an encoding; empty for Ansi.
QByteArrayView EncodingMark(TTextEncoding encoding);

// The encoding a text starts with, judged by its mark as DecodeText does; *markSize (when given)
// receives the length of that mark, 0 for Ansi.
TTextEncoding DetectEncoding(QByteArrayView bytes, qsizetype *markSize = nullptr);

// Appends the bytes of text in the encoding, without any byte-order mark. Appending the pieces
// of a text gives the same bytes as appending the whole text, provided no piece ends inside a
// surrogate pair.
void AppendEncoded(QByteArray &out, QStringView text, TTextEncoding encoding);

// Appends the text of bytes (no mark in them) in the encoding. Bytes that are not valid become
// U+FFFD exactly as in DecodeText; pieces must end on a character boundary (after a line feed
// is always one) to give the same text as the whole.
void AppendDecoded(QString &out, QByteArrayView bytes, TTextEncoding encoding);

// Makes room in out for appending the text of byteCount more bytes (or the bytes of unitCount
// more UTF-16 units) in the encoding, however the pieces fall. A caller that knows the size of
// the whole should reserve it first: the appends then never move out, and fresh memory of many
// megabytes is set up far faster than memory that grows piece by piece.
void ReserveDecoded(QString &out, qsizetype byteCount, TTextEncoding encoding);
void ReserveEncoded(QByteArray &out, qsizetype unitCount, TTextEncoding encoding);

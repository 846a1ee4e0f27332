#pragma once

#include <QByteArray>
#include <QString>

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

// Encodes the text, byte-order mark included for the marked encodings.
QByteArray EncodeText(const QString &text, TTextEncoding encoding);

// The "ANSI" text of the program: GB18030 without a mark.
QByteArray ToAnsi(const QString &text);
QString FromAnsi(const QByteArray &bytes);

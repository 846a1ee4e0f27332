#pragma once

#include <QByteArrayView>
#include <QStringView>

// GB18030 <-> UTF-16 exactly as the C library's iconv converts it, but through tables: iconv
// goes through UCS-4 and two conversion modules for every character, which made it a large
// part of loading and saving a record table. The tables are filled from iconv itself, once per
// process on first use, so iconv stays the one authority on what each code means.
//
// Broken input reads as it always has: wherever iconv would stop (a byte that starts no
// character, a bad byte inside one, a character cut short at the end) there is one U+FFFD and
// reading goes on at the next byte. A character iconv cannot encode, a lone surrogate among
// them, is written as '?'. Without a usable iconv, bytes read as Latin-1 and text is written
// as UTF-8.

// The most UTF-16 units that n bytes decode to, and the most bytes that n units encode to.
constexpr qsizetype MaxGb18030DecodedUnits(qsizetype byteCount) { return byteCount; }
constexpr qsizetype MaxGb18030EncodedBytes(qsizetype unitCount) { return 4 * unitCount; }

// Decodes bytes to out, which has room for MaxGb18030DecodedUnits(bytes.size()) units;
// returns the end of what was written.
char16_t *DecodeGb18030(QByteArrayView bytes, char16_t *out);

// Encodes text to out, which has room for MaxGb18030EncodedBytes(text.size()) bytes; returns
// the end of what was written.
char *EncodeGb18030(QStringView text, char *out);

// Much stored text is ASCII: these copy the run of it at p (up to end) many characters at a time
// and return its length. They may write past the run, but only whole blocks (16 units, 8 bytes)
// while at least a block's worth remains to be read, so room for one unit per byte still to
// read, or one byte per unit, always covers it. Shared with the UTF-8 writer.
qsizetype CopyAsciiBytes(const uchar *p, const uchar *end, char16_t *out);
qsizetype CopyAsciiUnits(const char16_t *p, const char16_t *end, char *out);

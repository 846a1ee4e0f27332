/*
 * Converts between GB18030 bytes and UTF-16 using tables that are built once, on the first
 * non-ASCII input, by asking the system iconv about every two-byte code, every four-byte code in
 * the BMP range and every BMP unit. DecodeGb18030 and EncodeGb18030 copy ASCII runs with
 * CopyAsciiBytes and CopyAsciiUnits, then handle each non-ASCII run by table lookup, computing
 * four-byte codes above the BMP arithmetically. Both write into a buffer the caller provides,
 * without checking its size, and return the new end. If iconv cannot open either direction,
 * decoding widens the remaining bytes one to one and encoding writes the rest as UTF-8.
 */
#include "Gb18030Codec.h"

#include <QChar>
#include <QStringEncoder>
#include <QSysInfo>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iconv.h>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Two-byte codes: lead 0x81-0xFE, trail 0x40-0x7E or 0x80-0xFE.
constexpr int TwoByteLeads = 126;
// Trail bytes run from 0x40 to 0xFE without 0x7F, which leaves 190 values.
constexpr int TwoByteTrails = 190;

// Four-byte codes (b1 0x81-0xFE, b2 0x30-0x39, b3 0x81-0xFE, b4 0x30-0x39) are counted
// linearly. Those from 81 30 81 30 up to 84 31 A4 39 carry the BMP through a table; from
// 90 30 81 30 on, one code per code point from U+10000 up.
constexpr quint32 FourByteBmpCodes = 39420;
// Each step of b1 spans 10 * 126 * 10 = 12600 codes, so 90 30 81 30 sits at 15 * 12600 = 189000.
constexpr quint32 FirstSupplementaryLinear = (0x90 - 0x81) * 12600;
constexpr quint32 SupplementaryCodePoints = 0x100000;

// Mixed-radix position: 81 30 81 30 is 0, and 84 31 A4 39 is 3*12600 + 1260 + 35*10 + 9 = 39419,
// the last of the FourByteBmpCodes.
constexpr quint32 FourByteLinear(quint32 b1, quint32 b2, quint32 b3, quint32 b4)
{
    return (b1 - 0x81) * 12600 + (b2 - 0x30) * 1260 + (b3 - 0x81) * 10 + (b4 - 0x30);
}

// Maps a trail byte to its column: 0x40 to 0, 0x7E to 62, 0x80 to 63, 0xFE to 189, and every other
// byte to -1.
constexpr std::array<qint16, 256> MakeTrailIndex()
{
    std::array<qint16, 256> index{};
    qint16 next = 0;
    for (int b = 0; b < 256; ++b)
        index[b] = (b >= 0x40 && b <= 0xFE && b != 0x7F) ? next++ : qint16(-1);
    return index;
}
constexpr std::array<qint16, 256> TrailIndex = MakeTrailIndex();

// A decode table entry: 0 where iconv refuses the code, the character itself in the BMP, and for
// the few codes that stand for a character above it, 0xD800 plus its place in the Supplementary
// list (iconv never gives a lone surrogate, so the range is free).
constexpr char16_t NoCharacter = 0;
constexpr char16_t FirstSupplementaryEntry = 0xD800;
// At most 0x800 entries keep every tagged value inside 0xD800-0xDFFF.
constexpr qsizetype MaxSupplementaryEntries = 0x800;

// The tables are built against the host's own UTF-16 byte order, so iconv's output can be read
// directly as char16_t.
const char *NativeUtf16()
{
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
}

class TIconvHandle
{
public:
    TIconvHandle(const char *to, const char *from) : FHandle(iconv_open(to, from)) {}
    ~TIconvHandle()
    {
        if (IsValid())
            iconv_close(FHandle);
    }
    TIconvHandle(const TIconvHandle &) = delete;
    TIconvHandle &operator=(const TIconvHandle &) = delete;
    // iconv_open reports failure as (iconv_t)-1.
    bool IsValid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }

    // Converts one whole character; returns the bytes written, or -1 where iconv refuses it
    // or leaves part of it unread.
    int ConvertOne(const void *in, size_t inSize, void *out, size_t outSize) const
    {
        char *inPos = static_cast<char *>(const_cast<void *>(in));
        char *outPos = static_cast<char *>(out);
        size_t inLeft = inSize;
        size_t outLeft = outSize;
        // Input left unread counts as failure. The reset call clears any shift state, so the next
        // lookup starts fresh.
        if (iconv(FHandle, &inPos, &inLeft, &outPos, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
            iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
            return -1;
        }
        return static_cast<int>(outSize - outLeft);
    }

private:
    iconv_t FHandle;
};

// A character's GB18030 bytes packed big-endian into one word: under 0x100 one byte, under
// 0x10000 two, otherwise four (GB18030 has no three-byte codes).
char *WritePacked(char *out, quint32 packed)
{
    if (packed < 0x100) {
        *out++ = char(packed);
    } else if (packed < 0x10000) {
        out[0] = char(packed >> 8);
        out[1] = char(packed);
        out += 2;
    } else {
        out[0] = char(packed >> 24);
        out[1] = char(packed >> 16);
        out[2] = char(packed >> 8);
        out[3] = char(packed);
        out += 4;
    }
    return out;
}

// Reverse of FourByteLinear for the range above the BMP. U+10000 gives linear 189000, whose digits
// from the bottom are 0, 0, 0 and 15, packed as 0x90308130.
quint32 PackLinearSupplementary(char32_t codePoint)
{
    quint32 linear = FirstSupplementaryLinear + (codePoint - 0x10000);
    const quint32 b4 = 0x30 + linear % 10;
    linear /= 10;
    const quint32 b3 = 0x81 + linear % 126;
    linear /= 126;
    const quint32 b2 = 0x30 + linear % 10;
    const quint32 b1 = 0x81 + linear / 10;
    return b1 << 24 | b2 << 16 | b3 << 8 | b4;
}

// Holds everything both directions need, filled from iconv once. Valid stays false if iconv lacks
// either direction, and the codec functions then read no table.
class TGb18030Tables
{
public:
    TGb18030Tables();

    bool Valid = false;
    // TwoByte is indexed by (lead - 0x81) * 190 + TrailIndex[trail], FourByteBmp by the linear
    // four-byte index, and Encoded by UTF-16 unit, holding packed bytes.
    std::array<char16_t, TwoByteLeads * TwoByteTrails> TwoByte{};
    std::array<char16_t, FourByteBmpCodes> FourByteBmp{};
    std::vector<char32_t> Supplementary;
    std::array<quint32, 0x10000> Encoded{};
    // Characters above the BMP whose code is not the linear four-byte one, sorted.
    std::vector<std::pair<char32_t, quint32>> SupplementaryEncoded;

    // Tagged entries resolve through Supplementary; NoCharacter and BMP values pass through
    // unchanged.
    char32_t Character(char16_t entry) const
    {
        if (entry >= FirstSupplementaryEntry && entry < FirstSupplementaryEntry + MaxSupplementaryEntries)
            return Supplementary[entry - FirstSupplementaryEntry];
        return entry;
    }

    // The binary search relies on SupplementaryEncoded being sorted, which the constructor does
    // last.
    quint32 EncodeSupplementary(char32_t codePoint) const
    {
        const auto found = std::lower_bound(SupplementaryEncoded.begin(), SupplementaryEncoded.end(),
                                            std::pair<char32_t, quint32>(codePoint, 0));
        if (found != SupplementaryEncoded.end() && found->first == codePoint)
            return found->second;
        return PackLinearSupplementary(codePoint);
    }

private:
    char16_t Entry(const TIconvHandle &decoder, const uchar *code, int size);
    quint32 EncodeOne(const TIconvHandle &encoder, char32_t codePoint) const;
};

TGb18030Tables::TGb18030Tables()
{
    const TIconvHandle decoder(NativeUtf16(), "GB18030");
    const TIconvHandle encoder("GB18030", NativeUtf16());
    if (!decoder.IsValid() || !encoder.IsValid())
        return;

    // Fills every lead and trail pair; 0x7F, whose index is -1, has no slot.
    for (int lead = 0; lead < TwoByteLeads; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            if (TrailIndex[trail] >= 0) {
                const uchar code[2] = {uchar(0x81 + lead), uchar(trail)};
                TwoByte[lead * TwoByteTrails + TrailIndex[trail]] = Entry(decoder, code, 2);
            }
    for (quint32 linear = 0; linear < FourByteBmpCodes; ++linear) {
        // Splits the linear index back into its four bytes, the reverse of FourByteLinear.
        const uchar code[4] = {uchar(0x81 + linear / 12600), uchar(0x30 + linear / 1260 % 10),
                               uchar(0x81 + linear / 10 % 126), uchar(0x30 + linear % 10)};
        FourByteBmp[linear] = Entry(decoder, code, 4);
    }

    // ASCII maps to itself and surrogate units to '?', so iconv is asked only about real BMP
    // characters.
    for (char32_t unit = 0; unit < 0x10000; ++unit)
        Encoded[unit] = unit < 0x80 ? unit : QChar::isSurrogate(unit) ? quint32('?') : EncodeOne(encoder, unit);
    // Only a character that a short code stands for can have a code other than the linear one.
    for (const char32_t codePoint : Supplementary) {
        const quint32 packed = EncodeOne(encoder, codePoint);
        if (packed != PackLinearSupplementary(codePoint))
            SupplementaryEncoded.emplace_back(codePoint, packed);
    }
    std::sort(SupplementaryEncoded.begin(), SupplementaryEncoded.end());
    Valid = true;
}

char16_t TGb18030Tables::Entry(const TIconvHandle &decoder, const uchar *code, int size)
{
    char16_t units[4];
    // units holds four, so a surrogate pair, or a longer result, fits. Anything other than one
    // non-surrogate unit or one valid pair becomes NoCharacter.
    const int written = decoder.ConvertOne(code, size_t(size), units, sizeof units);
    if (written == int(sizeof(char16_t)) && !QChar::isSurrogate(units[0]))
        return units[0];
    if (written == int(2 * sizeof(char16_t)) && QChar::isHighSurrogate(units[0]) && QChar::isLowSurrogate(units[1])
        && Supplementary.size() < MaxSupplementaryEntries) {
        Supplementary.push_back(QChar::surrogateToUcs4(units[0], units[1]));
        return char16_t(FirstSupplementaryEntry + Supplementary.size() - 1);
    }
    return NoCharacter;
}

quint32 TGb18030Tables::EncodeOne(const TIconvHandle &encoder, char32_t codePoint) const
{
    char16_t units[2];
    size_t unitCount = 1;
    if (QChar::requiresSurrogates(codePoint)) {
        units[0] = QChar::highSurrogate(codePoint);
        units[1] = QChar::lowSurrogate(codePoint);
        unitCount = 2;
    } else {
        units[0] = char16_t(codePoint);
    }
    uchar bytes[8];
    const int written = encoder.ConvertOne(units, unitCount * sizeof(char16_t), bytes, sizeof bytes);
    // Only the lengths GB18030 uses are kept. Any other result, failure included, encodes as '?'.
    if (written != 1 && written != 2 && written != 4)
        return '?';
    quint32 packed = 0;
    for (int i = 0; i < written; ++i)
        packed = packed << 8 | bytes[i];
    return packed;
}

const TGb18030Tables &Tables()
{
    // A function-local static is constructed once, on first use, even with concurrent callers.
    static const TGb18030Tables tables;
    return tables;
}

// The character at p, 0 where iconv would stop there; *length receives its byte count.
char32_t DecodeCharacter(const TGb18030Tables &tables, const uchar *p, const uchar *end, int *length)
{
    // At least two bytes are needed. On a 0 result *length may be unset or stale, which is
    // harmless because callers then advance a single byte.
    const quint32 b1 = p[0];
    if (b1 < 0x81 || b1 > 0xFE || end - p < 2)
        return 0;
    const quint32 b2 = p[1];
    // A second byte of 0x30-0x39 marks a four-byte code.
    if (b2 >= 0x30 && b2 <= 0x39) {
        if (end - p < 4 || p[2] < 0x81 || p[2] > 0xFE || p[3] < 0x30 || p[3] > 0x39)
            return 0;
        *length = 4;
        const quint32 linear = FourByteLinear(b1, b2, p[2], p[3]);
        if (linear < FourByteBmpCodes)
            return tables.Character(tables.FourByteBmp[linear]);
        // Codes between the BMP range and 90 30 81 30, or past U+10FFFF, decode to 0.
        if (linear >= FirstSupplementaryLinear && linear - FirstSupplementaryLinear < SupplementaryCodePoints)
            return 0x10000 + (linear - FirstSupplementaryLinear);
        return 0;
    }
    const int trail = TrailIndex[b2];
    if (trail < 0)
        return 0;
    *length = 2;
    return tables.Character(tables.TwoByte[(b1 - 0x81) * TwoByteTrails + trail]);
}

} // namespace

// Copies the leading ASCII bytes, widened to UTF-16, and returns how many there were. The SSE2
// loop stores all 16 widened units before testing, so out can receive units past the returned
// count. Callers advance out by the count only, so those units are overwritten. out needs room for
// end - p units.
qsizetype CopyAsciiBytes(const uchar *p, const uchar *end, char16_t *out)
{
    const uchar *const start = p;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi8(chunk, zero));
        // One mask bit per byte with its top bit set; the lowest set bit is the first non-ASCII
        // byte.
        const unsigned nonAscii = unsigned(_mm_movemask_epi8(chunk));
        if (nonAscii != 0)
            return (p - start) + std::countr_zero(nonAscii);
        p += 16;
        out += 16;
    }
#else
    while (end - p >= 8) {
        quint64 word;
        memcpy(&word, p, sizeof word);
        // A byte with its top bit set ends the word loop, and the byte loop below finds where it
        // is.
        if (word & 0x8080808080808080ull)
            break;
        for (int i = 0; i < 8; ++i)
            out[i] = p[i];
        out += 8;
        p += 8;
    }
#endif
    while (p < end && *p < 0x80)
        *out++ = *p++;
    return p - start;
}

// Narrows the leading ASCII units to bytes and returns their count, the reverse of CopyAsciiBytes.
qsizetype CopyAsciiUnits(const char16_t *p, const char16_t *end, char *out)
{
    const char16_t *const start = p;
#ifdef __SSE2__
    const __m128i nonAsciiBits = _mm_set1_epi16(short(0xFF80));
    while (end - p >= 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // The saturating pack always writes 8 bytes. Non-ASCII units come out as 0xFF there, but
        // they lie past the returned count.
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(chunk, chunk));
        // Two mask bits a unit, both set where the unit is ASCII.
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(chunk, nonAsciiBits), _mm_setzero_si128());
        // After inverting, a set pair of bits marks a non-ASCII unit, and half the bit position is
        // that unit's index.
        const unsigned nonAscii = ~unsigned(_mm_movemask_epi8(ascii)) & 0xFFFFu;
        if (nonAscii != 0)
            return (p - start) + std::countr_zero(nonAscii) / 2;
        p += 8;
        out += 8;
    }
#else
    while (end - p >= 4) {
        quint64 word;
        memcpy(&word, p, sizeof word);
        if (word & 0xFF80FF80FF80FF80ull)
            break;
        for (int i = 0; i < 4; ++i)
            out[i] = char(p[i]);
        out += 4;
        p += 4;
    }
#endif
    while (p < end && *p < 0x80)
        *out++ = char(*p++);
    return p - start;
}

// Writes at most one unit per input byte: ASCII and two-byte codes give one, four-byte codes at
// most two, and each bad byte one replacement. out therefore needs room for bytes.size() units.
char16_t *DecodeGb18030(QByteArrayView bytes, char16_t *out)
{
    const uchar *p = reinterpret_cast<const uchar *>(bytes.data());
    const uchar *const end = p + bytes.size();
    const TGb18030Tables *tables = nullptr; // text that is all ASCII never builds the tables
    while (p < end) {
        const qsizetype ascii = CopyAsciiBytes(p, end, out);
        p += ascii;
        out += ascii;
        if (p == end)
            break;

        if (!tables) {
            tables = &Tables();
            if (!tables->Valid) {
                // Without tables, each remaining byte becomes the unit of the same value.
                while (p < end)
                    *out++ = *p++;
                break;
            }
        }
        // Chinese text comes in runs too: stay here until the next ASCII byte.
        do {
            int length = 0;
            const char32_t character = DecodeCharacter(*tables, p, end, &length);
            // An undecodable byte becomes U+FFFD, and only that byte is skipped, so decoding
            // resumes at the next one.
            if (character == 0) {
                *out++ = QChar::ReplacementCharacter;
                ++p;
            } else if (QChar::requiresSurrogates(character)) {
                *out++ = QChar::highSurrogate(character);
                *out++ = QChar::lowSurrogate(character);
                p += length;
            } else {
                *out++ = char16_t(character);
                p += length;
            }
        } while (p < end && *p >= 0x80);
    }
    return out;
}

// A single BMP unit can take four bytes, so out needs room for four bytes per UTF-16 unit.
char *EncodeGb18030(QStringView text, char *out)
{
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    const TGb18030Tables *tables = nullptr;
    while (p < end) {
        const qsizetype ascii = CopyAsciiUnits(p, end, out);
        p += ascii;
        out += ascii;
        if (p == end)
            break;

        if (!tables) {
            tables = &Tables();
            if (!tables->Valid) {
                QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
                // Without tables, everything from the first non-ASCII unit on is written as UTF-8,
                // and appendToBuffer returns the new end.
                return utf8.appendToBuffer(out, QStringView(p, end));
            }
        }
        do {
            const char16_t unit = *p;
            if (!QChar::isSurrogate(unit)) {
                // Encoded already holds the packed bytes, so BMP units need no search.
                out = WritePacked(out, tables->Encoded[unit]);
                ++p;
            } else if (QChar::isHighSurrogate(unit) && end - p >= 2 && QChar::isLowSurrogate(p[1])) {
                // A valid pair is combined into one code point, which gets its linear four-byte
                // code unless SupplementaryEncoded lists another.
                out = WritePacked(out, tables->EncodeSupplementary(QChar::surrogateToUcs4(unit, p[1])));
                p += 2;
            } else {
                *out++ = '?'; // a lone surrogate is no character
                ++p;
            }
        } while (p < end && *p >= 0x80);
    }
    return out;
}

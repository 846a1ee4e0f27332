/*
 * Computes MD5 digests with a chosen set of initial state words. TMD5Context keeps the four state
 * words, the count of bits fed so far and a 64-byte buffer holding the partial block. Update sends
 * each complete block through Transform and buffers the rest. Final pads the data, appends the bit
 * count and reads the state out as bytes, low byte first. MD5Bytes and the PubMD5 helpers each run
 * one context from start to Final, the helpers with the replaceable words.
 */
#include "MD5.h"

#include "TextCodec.h"

#include <QFile>
#include <algorithm>
#include <cstring>

namespace {

// Garner's own first and fourth initial words. Changing them changes every digest made
// with them, so a setting may replace them only with the same values a store was made with.
constexpr std::uint32_t DefaultWordA = 0x5A3C9E17u;
constexpr std::uint32_t DefaultWordD = 0xC47B2D86u;

// A value that is not exactly eight characters after trimming, or that does not parse as
// hexadecimal, falls back to the built-in word.
std::uint32_t WordSetting(const char *name, std::uint32_t fallback)
{
    const QByteArray value = qgetenv(name).trimmed();
    if (value.size() != 8)
        return fallback;
    bool ok = false;
    const uint parsed = value.toUInt(&ok, 16);
    return ok ? parsed : fallback;
}

// n comes from Shifts and lies between 4 and 23, so neither shift reaches 32.
inline std::uint32_t RotateLeft(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Message words are read low byte first, whatever the machine's byte order.
inline std::uint32_t LoadLittle(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
        | (std::uint32_t(p[3]) << 24);
}

constexpr std::uint32_t SineTable[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr int Shifts[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

} // namespace

TMD5InitialWords StandardMD5InitialWords()
{
    return {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
}

TMD5InitialWords GarnerMD5InitialWords()
{
    static const TMD5InitialWords words = {
        WordSetting("GARNER_MD5_WORD_A", DefaultWordA),
        StandardMD5InitialWords().B,
        StandardMD5InitialWords().C,
        WordSetting("GARNER_MD5_WORD_D", DefaultWordD),
    };
    return words;
}

TMD5Context::TMD5Context(TMD5InitialWords words)
    : FState{words.A, words.B, words.C, words.D}
{
    std::memset(FBuffer, 0, sizeof FBuffer);
}

void TMD5Context::Transform(const std::uint8_t *block)
{
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLittle(block + 4 * i);
    std::uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3];
    // Each step picks its function and its message word by round: round 0 takes the words in
    // order, round 1 steps by 5 from 1, round 2 steps by 3 from 5, and round 3 steps by 7 from 0.
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        switch (i / 16) {
        case 0: f = (b & c) | (~b & d); g = i; break;
        case 1: f = (b & d) | (c & ~d); g = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
        }
        const std::uint32_t rotated = RotateLeft(a + f + SineTable[i] + x[g], Shifts[i]);
        // The registers shift one place each step; only b takes the new value, and the old a,
        // already used in the sum, drops out.
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    // The block's result is added to the state rather than replacing it, so each block builds on
    // all the blocks before it.
    FState[0] += a;
    FState[1] += b;
    FState[2] += c;
    FState[3] += d;
}

void TMD5Context::Update(const char *data, qsizetype size)
{
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(data);
    // The bytes already buffered follow from the bit count: after 70 bytes the count is 560 bits,
    // so 6 bytes wait in the buffer.
    std::size_t used = std::size_t((FBitCount >> 3) & 63);
    FBitCount += std::uint64_t(size) << 3;
    std::size_t remaining = std::size_t(size);
    if (used) {
        const std::size_t take = std::min<std::size_t>(64 - used, remaining);
        std::memcpy(FBuffer + used, bytes, take);
        bytes += take;
        remaining -= take;
        // A buffer that is still not full has taken all the new data, so nothing is left to
        // process.
        if (used + take < 64)
            return;
        Transform(FBuffer);
    }
    while (remaining >= 64) {
        Transform(bytes);
        bytes += 64;
        remaining -= 64;
    }
    // Fewer than 64 bytes remain here, and they start the next partial block.
    std::memcpy(FBuffer, bytes, remaining);
}

TMD5Digest TMD5Context::Final()
{
    // The length is taken before padding because the padding's own Update calls raise FBitCount.
    const std::uint64_t bits = FBitCount;
    std::uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = std::uint8_t(bits >> (8 * i));
    static const char padding[64] = {char(0x80)};
    const std::size_t used = std::size_t((bits >> 3) & 63);
    // Padding brings the data to 56 bytes past a block boundary so that the 8 length bytes end a
    // block. With 20 bytes buffered, 36 are added; with 60 buffered, 60 are added to reach 120,
    // and the 128 bytes make two blocks.
    const std::size_t padLength = used < 56 ? 56 - used : 120 - used;
    // These calls change the context, so Final gives the digest of the data only on its first
    // call.
    Update(padding, qsizetype(padLength));
    Update(reinterpret_cast<const char *>(length), 8);
    TMD5Digest digest;
    // Each state word is written low byte first, the words in order A to D.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest[std::size_t(4 * i + j)] = std::uint8_t(FState[i] >> (8 * j));
    return digest;
}

TMD5Digest MD5Bytes(const QByteArray &data, TMD5InitialWords words)
{
    TMD5Context context(words);
    context.Update(data);
    return context.Final();
}

TMD5Digest PubMD5::MD5String(const QString &m)
{
    return MD5Bytes(ToAnsi(m), GarnerMD5InitialWords());
}

TMD5Digest PubMD5::MD5File(const QString &n)
{
    TMD5Context context(GarnerMD5InitialWords());
    QFile file(n);
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray chunk;
        // The file is read in 64 KiB chunks, so it is never held in memory whole.
        while (!(chunk = file.read(1 << 16)).isEmpty())
            context.Update(chunk);
        // A read error part-way gives the digest of no data, as an unreadable file does.
        if (file.error() != QFileDevice::NoError)
            return MD5Bytes({}, GarnerMD5InitialWords());
    }
    return context.Final();
}

QString PubMD5::MD5Print(const TMD5Digest &d)
{
    // Two hexadecimal digits per byte, in digest order.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(d.data()), qsizetype(d.size())).toHex());
}

bool PubMD5::MD5Match(const TMD5Digest &d1, const TMD5Digest &d2)
{
    return d1 == d2;
}

QString PubMD5::GetMd5(const QString &text)
{
    return MD5Print(MD5String(text));
}

#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

// MD5 of RFC 1321 with its four initial state words as a parameter. Garner's digest
// (PubMD5) keeps the standard's second and third words and uses two of its own for the
// first and the fourth, so its digests differ from plain MD5.

using TMD5Digest = std::array<std::uint8_t, 16>;

struct TMD5InitialWords
{
    std::uint32_t A, B, C, D;
};

// The words of RFC 1321.
TMD5InitialWords StandardMD5InitialWords();
// Garner's words: built-in defaults, replaceable (same default) by GARNER_MD5_WORD_A and
// GARNER_MD5_WORD_D (eight hexadecimal digits each), read once.
TMD5InitialWords GarnerMD5InitialWords();

class TMD5Context
{
public:
    explicit TMD5Context(TMD5InitialWords words);
    void Update(const char *data, qsizetype size);
    void Update(const QByteArray &data) { Update(data.constData(), data.size()); }
    TMD5Digest Final();

private:
    void Transform(const std::uint8_t *block);

    std::uint32_t FState[4];
    std::uint64_t FBitCount = 0;
    std::uint8_t FBuffer[64];
};

TMD5Digest MD5Bytes(const QByteArray &data, TMD5InitialWords words);

// The digest operations, all with Garner's initial words.
class PubMD5
{
public:
    // The digest of the text's bytes in the ANSI code page (GB18030).
    static TMD5Digest MD5String(const QString &m);
    // The digest of a file's contents; a file that cannot be read gives the digest of no data.
    static TMD5Digest MD5File(const QString &n);
    // 32 lower-case hexadecimal digits.
    static QString MD5Print(const TMD5Digest &d);
    static bool MD5Match(const TMD5Digest &d1, const TMD5Digest &d2);
    static QString GetMd5(const QString &text);
};

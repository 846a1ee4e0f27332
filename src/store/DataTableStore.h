#pragma once

// The column store behind TDataTable; only the table's own files include it.
#include "DataTable.h"

#include <QByteArrayView>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

struct TChunkDeleter
{
    void operator()(char *chunk) const { std::free(chunk); }
};
using TChunk = std::unique_ptr<char[], TChunkDeleter>;

// Uninitialised memory for a chunk (every byte is written before it is read). Full-size
// chunks are asked for as huge pages where the system offers them: a million-row table
// then takes a few hundred page faults instead of a hundred thousand.
inline TChunk NewChunk(size_t size, bool huge)
{
    void *memory = nullptr;
#ifdef Q_OS_LINUX
    constexpr size_t HugePage = size_t(2) << 20;
    if (huge && size % HugePage == 0) {
        memory = std::aligned_alloc(HugePage, size);
        if (memory)
            madvise(memory, size, MADV_HUGEPAGE);
    }
#else
    Q_UNUSED(huge);
#endif
    if (!memory)
        memory = std::malloc(size ? size : 1);
    if (!memory)
        throw std::bad_alloc();
    return TChunk(static_cast<char *>(memory));
}

// Values of one column in chunks that never move once written; a value replaced by an
// edit leaves its old bytes behind until the garbage outweighs the live data.
class TDataTable::TColumnStore
{
public:
    // Chunks grow from 16 KiB to 2 MiB, so a table of a few rows stays small.
    static constexpr qsizetype FirstChunkSize = qsizetype(16) << 10;
    static constexpr qsizetype ChunkSize = qsizetype(2) << 20;
    static constexpr quint32 NullLength = 0xFFFFFFFFu;

    void Append(bool null, const char *data, qsizetype size)
    {
        FRefs.push_back(0);
        FLengths.push_back(NullLength);
        if (!null)
            Set(int(FRefs.size()) - 1, false, data, size);
    }

    void Set(int row, bool null, const char *data, qsizetype size)
    {
        if (FLengths[size_t(row)] != NullLength)
            FGarbage += FLengths[size_t(row)];
        if (null) {
            FLengths[size_t(row)] = NullLength;
            return;
        }
        FRefs[size_t(row)] = Store(data, size);
        FLengths[size_t(row)] = quint32(size);
        if (FGarbage > 64 * ChunkSize && FGarbage > FLive)
            Compact();
    }

    void Erase(int row)
    {
        if (FLengths[size_t(row)] != NullLength)
            FGarbage += FLengths[size_t(row)];
        FRefs.erase(FRefs.begin() + row);
        FLengths.erase(FLengths.begin() + row);
    }

    bool IsNull(int row) const { return FLengths[size_t(row)] == NullLength; }

    QByteArrayView Data(int row) const
    {
        const quint32 length = FLengths[size_t(row)];
        if (length == NullLength || length == 0)
            return {};
        const quint64 ref = FRefs[size_t(row)];
        return QByteArrayView(FChunks[size_t(ref >> 32)].get() + (ref & 0xFFFFFFFFu), length);
    }

    void Clear()
    {
        FChunks.clear();
        FRefs.clear();
        FLengths.clear();
        FCurrent = -1;
        FCurrentSize = 0;
        FUsed = 0;
        FGarbage = 0;
        FLive = 0;
    }

    void Reserve(size_t rows)
    {
        FRefs.reserve(rows);
        FLengths.reserve(rows);
    }

private:
    quint64 Store(const char *data, qsizetype size)
    {
        const qsizetype padded = (size + 1) & ~qsizetype(1);   // text stays 2-byte aligned
        FLive += size;
        if (padded > ChunkSize / 4) {
            FChunks.push_back(NewChunk(size_t(padded), false));
            std::memcpy(FChunks.back().get(), data, size_t(size));
            return quint64(FChunks.size() - 1) << 32;
        }
        if (FCurrent < 0 || FUsed + padded > FCurrentSize) {
            FCurrentSize = FCurrent < 0 ? FirstChunkSize : qMin(FCurrentSize * 2, ChunkSize);
            while (FCurrentSize < padded)
                FCurrentSize *= 2;
            FChunks.push_back(NewChunk(size_t(FCurrentSize), FCurrentSize == ChunkSize));
            FCurrent = int(FChunks.size()) - 1;
            FUsed = 0;
        }
        std::memcpy(FChunks[size_t(FCurrent)].get() + FUsed, data, size_t(size));
        const quint64 ref = (quint64(FCurrent) << 32) | quint64(FUsed);
        FUsed += padded;
        return ref;
    }

    void Compact()
    {
        TColumnStore fresh;
        fresh.Reserve(FRefs.size());
        for (int row = 0; row < int(FRefs.size()); ++row) {
            const QByteArrayView data = Data(row);
            fresh.Append(IsNull(row), data.data(), data.size());
        }
        *this = std::move(fresh);
    }

    std::vector<TChunk> FChunks;
    qsizetype FCurrentSize = 0;
    std::vector<quint64> FRefs;
    std::vector<quint32> FLengths;
    int FCurrent = -1;
    qsizetype FUsed = 0;
    qint64 FGarbage = 0;
    qint64 FLive = 0;
};


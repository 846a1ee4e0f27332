#pragma once

// Column-wise value storage shared by the record table and the result table: a value is a
// run of bytes in a chunk, so a table of a million cells costs a few hundred allocations
// instead of a million, and freeing it costs as few.
#include "LargePages.h"

#include <QByteArrayView>
#include <QStringView>

#include <cstring>
#include <memory>
#include <vector>

// Gives a chunk back: a full-size chunk goes to a bounded process-wide cache that NewChunk
// takes from first, so a program that loads and frees large tables does not pay for fresh
// memory (and the zeroing of its pages) every time.
struct TChunkDeleter
{
    size_t Size = 0;
    void operator()(char *chunk) const;
};
using TChunk = std::unique_ptr<char[], TChunkDeleter>;

// Uninitialised memory for a chunk (every byte is written before it is read). Full-size
// chunks are asked for as large pages where the system offers them: a million-row table
// then takes a few hundred page faults instead of a hundred thousand.
TChunk NewChunk(size_t size, bool large);

// The values of one column in chunks that never move once written. A value replaced by a
// longer one leaves its old bytes behind; once the garbage outweighs the live bytes the
// column is rewritten, so edits cost amortised constant time and bounded memory.
class TValueStore
{
public:
    // Chunks grow from 1 KiB, so the many small tables stay small. A column that outgrows
    // 128 KiB goes on in full 2 MiB chunks: the sizes between would land in fresh small pages,
    // and the first touch of a page can cost more than the text written into it.
    static constexpr qsizetype FirstChunkSize = qsizetype(1) << 10;
    static constexpr qsizetype LastSmallChunkSize = qsizetype(128) << 10;
    static constexpr qsizetype ChunkSize = qsizetype(2) << 20;
    static constexpr qint64 CompactFloor = qint64(64) << 10;
    static constexpr quint32 NullLength = 0xFFFFFFFFu;

    int Count() const { return int(FRefs.size()); }

    void Append(bool null, const char *data, qsizetype size)
    {
        FRefs.push_back(0);
        FLengths.push_back(NullLength);
        if (!null)
            Set(Count() - 1, false, data, size);
    }

    void Insert(int row, bool null, const char *data, qsizetype size)
    {
        FRefs.insert(FRefs.begin() + row, 0);
        FLengths.insert(FLengths.begin() + row, NullLength);
        if (!null)
            Set(row, false, data, size);
    }

    void Set(int row, bool null, const char *data, qsizetype size)
    {
        const quint32 old = FLengths[size_t(row)];
        const qsizetype oldSize = old == NullLength ? 0 : qsizetype(old);
        if (!null && old != NullLength && Padded(size) <= Padded(oldSize) && oldSize > 0) {
            // Fits where the old value was: no new bytes, only the unused tail is lost.
            if (size > 0)   // an empty value may come without any data pointer
                std::memmove(At(FRefs[size_t(row)]), data, size_t(size));
            FLengths[size_t(row)] = quint32(size);
            Forget(oldSize - size);
            return;
        }
        Forget(oldSize);
        if (null) {
            FLengths[size_t(row)] = NullLength;
            return;
        }
        FRefs[size_t(row)] = size > 0 ? Store(data, size) : 0;
        FLengths[size_t(row)] = quint32(size);
        if (FGarbage > CompactFloor && FGarbage > FLive)
            Compact();
    }

    void Erase(int row)
    {
        const quint32 old = FLengths[size_t(row)];
        Forget(old == NullLength ? 0 : qsizetype(old));
        FRefs.erase(FRefs.begin() + row);
        FLengths.erase(FLengths.begin() + row);
    }

    bool IsNull(int row) const { return FLengths[size_t(row)] == NullLength; }

    QByteArrayView Data(int row) const
    {
        const quint32 length = FLengths[size_t(row)];
        if (length == NullLength || length == 0)
            return {};
        return QByteArrayView(At(FRefs[size_t(row)]), length);
    }

    // A text value as the store holds it: UTF-16 units, two bytes each.
    QStringView Text(int row) const
    {
        const QByteArrayView data = Data(row);
        return QStringView(reinterpret_cast<const QChar *>(data.data()), data.size() / 2);
    }

    void AppendText(QStringView text) { Append(false, reinterpret_cast<const char *>(text.data()), text.size() * 2); }
    void InsertText(int row, QStringView text) { Insert(row, false, reinterpret_cast<const char *>(text.data()), text.size() * 2); }
    void SetText(int row, QStringView text) { Set(row, false, reinterpret_cast<const char *>(text.data()), text.size() * 2); }

    // Bytes of all live values, for callers that size an output in advance.
    qint64 LiveBytes() const { return FLive; }
    // Bytes of all chunks, garbage included.
    qint64 HeldBytes() const { return FHeld; }

    void Clear()
    {
        *this = TValueStore();
    }

    void Reserve(size_t rows)
    {
        FRefs.reserve(rows);
        FLengths.reserve(rows);
    }

private:
    static qsizetype Padded(qsizetype size) { return (size + 1) & ~qsizetype(1); }   // text stays 2-byte aligned

    char *At(quint64 ref) const { return FChunks[size_t(ref >> 32)].get() + (ref & 0xFFFFFFFFu); }

    void Forget(qsizetype size)
    {
        FGarbage += size;
        FLive -= size;
    }

    quint64 Store(const char *data, qsizetype size)
    {
        const qsizetype padded = Padded(size);
        FLive += size;
        if (padded > ChunkSize / 4) {
            FChunks.push_back(NewChunk(size_t(padded), false));
            FHeld += padded;
            std::memcpy(FChunks.back().get(), data, size_t(size));
            return quint64(FChunks.size() - 1) << 32;
        }
        if (FCurrent < 0 || FUsed + padded > FCurrentSize) {
            FCurrentSize = FCurrent < 0 ? FirstChunkSize
                           : FCurrentSize < LastSmallChunkSize ? FCurrentSize * 2
                                                               : ChunkSize;
            while (FCurrentSize < padded)
                FCurrentSize *= 2;
            FChunks.push_back(NewChunk(size_t(FCurrentSize), FCurrentSize == ChunkSize));
            FHeld += FCurrentSize;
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
        TValueStore fresh;
        fresh.Reserve(FRefs.size());
        for (int row = 0; row < Count(); ++row) {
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
    qint64 FHeld = 0;
};

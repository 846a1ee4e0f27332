/*
 * Supplies chunks for TValueStore: NewChunk hands out memory and TChunkDeleter takes it back.
 * Full-size chunks pass through a mutex-guarded list of free blocks shared by the whole process.
 * Every other size goes straight to aligned_alloc or malloc and back to free.
 */
#include "ValueStore.h"

#include <cstdlib>
#include <mutex>
#include <new>

namespace {

constexpr size_t LargePage = size_t(2) << 20;
// Makes full-size chunks always pass the whole-large-page check in NewChunk.
static_assert(size_t(TValueStore::ChunkSize) % LargePage == 0);

// At most this many full-size chunks wait for reuse (128 MiB).
constexpr size_t CachedChunks = 64;

struct TChunkCache
{
    std::mutex Lock;
    std::vector<char *> Free;
};

TChunkCache &ChunkCache()
{
    // Never destroyed: tables that are themselves static give their chunks back after
    // every other static is gone.
    static TChunkCache *const cache = new TChunkCache;
    return *cache;
}

bool IsCacheable(size_t size)
{
    return size == size_t(TValueStore::ChunkSize);
}

} // namespace

void TChunkDeleter::operator()(char *chunk) const
{
    if (IsCacheable(Size)) {
        TChunkCache &cache = ChunkCache();
        const std::lock_guard<std::mutex> hold(cache.Lock);
        // Past the limit the chunk is freed instead, so the cache never holds more than 64 chunks.
        if (cache.Free.size() < CachedChunks) {
            cache.Free.push_back(chunk);
            return;
        }
    }
    std::free(chunk);
}

TChunk NewChunk(size_t size, bool large)
{
    if (IsCacheable(size)) {
        TChunkCache &cache = ChunkCache();
        const std::lock_guard<std::mutex> hold(cache.Lock);
        if (!cache.Free.empty()) {
            char *chunk = cache.Free.back();
            cache.Free.pop_back();
            return TChunk(chunk, TChunkDeleter{size});
        }
    }
    void *memory = nullptr;
    // Sizes that are not whole large pages skip aligned_alloc. If aligned_alloc returns null, the
    // code falls back to plain malloc below.
    if (large && size % LargePage == 0) {
        memory = std::aligned_alloc(LargePage, size);
        if (memory)
            AdviseLargePages(memory, qsizetype(size));
    }
    if (!memory)
        memory = std::malloc(size ? size : 1);
    if (!memory)
        throw std::bad_alloc();
    return TChunk(static_cast<char *>(memory), TChunkDeleter{size});
}

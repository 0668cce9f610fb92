/*
 * Compares two maps from content hash to count, one made by chunking the given text and one read
 * from the database. Only the text's side is cached, under the document id, and an entry counts
 * only while the fingerprint of text and title matches. The stored side is read on every call, so
 * changed rows show without `forget_chunk_hashes`.
 */
#include "indexing/chunk_store/chunk_hash_check.hpp"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "indexing/chunk_store/chunk_statements.hpp"
#include "indexing/chunk_store/chunk_sync.hpp"

namespace ostrel::indexing {

namespace {

struct CacheEntry {
    std::uint64_t fingerprint = 0;
    ChunkHashCounts hashes;
};

struct ChunkHashCache {
    std::mutex mutex;
    std::unordered_map<std::string, CacheEntry> entries;
};

ChunkHashCache& cache()
{
    static ChunkHashCache instance;
    return instance;
}

// Atomic because it is raised outside the cache's mutex.
std::atomic<std::size_t> g_chunkings{0};

// FNV-1a over the text, a 0xFF byte, the title and another 0xFF: 0xFF never occurs in UTF-8,
// so no other split of the same bytes into text and title gives the same input.
std::uint64_t fingerprint(std::string_view text, std::string_view title)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    const auto feed = [&](std::string_view bytes) {
        for (unsigned char byte : bytes) {
            hash ^= byte;
            hash *= 0x100000001b3ULL;
        }
        hash ^= 0xFF;
        hash *= 0x100000001b3ULL;
    };
    feed(text);
    feed(title);
    return hash;
}

} // namespace

Result<bool> compare_chunk_hashes(Database& database, std::string_view document_id, std::string_view text,
                                  std::string_view title)
{
    const std::uint64_t print = fingerprint(text, title);
    std::optional<ChunkHashCounts> expected;
    {
        // The lock covers the lookup alone, and `expected` takes a copy, so chunking and the
        // database read hold up no other document. Two threads that miss on the same document both
        // chunk; the later one's entry replaces the earlier, and each still compares with its own
        // hashes.
        std::lock_guard lock(cache().mutex);
        if (auto found = cache().entries.find(std::string(document_id));
            found != cache().entries.end() && found->second.fingerprint == print)
            expected = found->second.hashes;
    }
    if (!expected) {
        ++g_chunkings;
        ChunkHashCounts hashes;
        for (const Chunk& chunk : chunk_file_text(text, title))
            ++hashes[chunk_content_hash(chunk.content)];
        {
            std::lock_guard lock(cache().mutex);
            cache().entries[std::string(document_id)] = CacheEntry{print, hashes};
        }
        expected = std::move(hashes);
    }
    const ChunkHashCounts stored = OSTREL_TRY(load_chunk_hashes(database, document_id));
    return stored == *expected;
}

void forget_chunk_hashes(std::string_view document_id)
{
    std::lock_guard lock(cache().mutex);
    cache().entries.erase(std::string(document_id));
}

std::size_t chunk_hash_check_chunkings()
{
    return g_chunkings.load();
}

} // namespace ostrel::indexing

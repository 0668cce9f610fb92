#pragma once

// What the last sync of a document in this process left: the digest of the text and title it
// chunked, the rows' ids in place order, and a fingerprint of the rows' ids and content hashes
// (read from the index on document and hash, without touching the rows themselves). A later sync
// of the same text over the same rows would match every chunk to the row in its place and write
// nothing, so it is answered without chunking the text again (chunking is most of a save's cost).
// Every other change to the rows changes the fingerprint: rows inserted, deleted or moved to
// another document, an id taken again by a row of other content. Only a sync rewrites a kept
// row's place, section path, offsets or token count, and every sync forgets the document's memo
// first (and only `sync_document_chunks` records it again, after its commit).
//
// For a long body the memo also keeps the chunking's record (incremental_chunking.hpp), so that a
// save after an edit chunks only around the edit and writes only the rows it touched
// (chunk_edit_write.hpp); the record also tells an unchanged body, so an entry with one keeps no
// digest (one whose record is dropped then chunks whole once). Records are large (about a tenth of
// their body): only the most recent ones are kept, up to `kMaxRecordBytes` in all.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "indexing/chunking/incremental_chunking.hpp"

namespace ostrel {
class Database;
}

namespace ostrel::indexing {

struct LastSync {
    const Database* database = nullptr;
    std::string text_digest;
    std::uint64_t rows_fingerprint = 0;
    std::vector<std::int64_t> ids_in_place_order;
    std::shared_ptr<const ChunkingRecord> chunking;
    std::uint64_t recorded_at = 0; // the memo's clock when the entry was kept
};

// The entries of every document, safe to use from any thread.
//
// A sync forgets its document's entry, writes its rows, reads the clock, and after its commit
// records its entry with the time it read. The entry is kept only when the document was not
// forgotten again since then, so that the later of two writers of one document is never
// overwritten by the earlier one's entry. Forgetting another document in between does not count:
// syncs of several documents may share one commit, each recording after it.
class LastSyncMemo {
public:
    // Enough for every note of a large workspace; past it the entries start again empty.
    static constexpr std::size_t kMaxEntries = 50'000;
    // The chunking records kept for all documents together.
    static constexpr std::size_t kMaxRecordBytes = 32 * 1024 * 1024;
    // The forgettings kept: past them they start again, and only the syncs in flight at that
    // moment (a few at most) lose the entry they were about to record.
    static constexpr std::size_t kMaxForgettings = 4096;

    explicit LastSyncMemo(std::size_t max_entries = kMaxEntries, std::size_t max_forgettings = kMaxForgettings)
        : m_max_entries(max_entries), m_max_forgettings(max_forgettings)
    {
    }

    // The one memo of the process, which every sync shares.
    static LastSyncMemo& shared();

    // The document's entry of a sync on `database`, when there is one.
    std::optional<LastSync> find(const Database& database, std::string_view document_id) const;
    // The clock as it stands, for `remember`.
    std::uint64_t now() const;
    // Keeps `sync` as the document's entry, unless the document was forgotten after `read_at`.
    void remember(std::string_view document_id, LastSync sync, std::uint64_t read_at);
    void forget(std::string_view document_id);

private:
    // Drops the oldest records until those left weigh no more than the limit (m_mutex held).
    void trim_records();

    const std::size_t m_max_entries;
    const std::size_t m_max_forgettings;
    mutable std::mutex m_mutex;
    std::map<std::string, LastSync, std::less<>> m_entries;
    // When each document was last forgotten, on the clock.
    std::map<std::string, std::uint64_t, std::less<>> m_forgotten_at;
    // m_forgotten_at holds every forgetting since this time; a sync that read the clock before it
    // is not recorded.
    std::uint64_t m_complete_since = 0;
    std::uint64_t m_clock = 0;
};

} // namespace ostrel::indexing

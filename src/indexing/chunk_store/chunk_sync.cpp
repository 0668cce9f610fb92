/*
 * Keeps a document's stored chunk rows in line with its text while chunking and writing as little
 * as it can. sync_document_chunks tries three ways in turn: an answer from LastSyncMemo when text
 * and rows are unchanged, a write of the chunks around an edit, and last a full chunking matched
 * to the stored rows by hash. The two writing ways forget the memo entry first, gather row ids,
 * fingerprint and clock inside the transaction, and record a new entry only after the commit.
 * rechunk_document stands apart: it deletes the rows and inserts fresh ones.
 */
#include "indexing/chunk_store/chunk_sync.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <unordered_set>

#include "database/database.hpp"
#include "database/neighbours/embedding_rollback.hpp"
#include "filesystem/frontmatter_block.hpp"
#include "embeddings/active_vec_table.hpp"
#include "indexing/chunk_store/chunk_edit_write.hpp"
#include "indexing/chunk_store/last_sync_memo.hpp"
#include "indexing/chunking/incremental_chunking.hpp"
#include "indexing/chunking/chunk_markdown.hpp"
#include "util/content_hash.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::indexing {

std::vector<Chunk> chunk_file_text(std::string_view text, std::string_view title)
{
    return chunk_markdown(body_with_offset(text).body, kChunkMaxTokens, kChunkMinTokens, title);
}

Result<bool> skip_playbook_document(Database& database, std::string_view document_id)
{
    const auto path = OSTREL_TRY(load_document_file_path(database, document_id));
    if (!path || !is_playbook_file(*path))
        return false;
    // Vectors go before rows: a failure here returns with the chunk rows still stored, so the ids
    // the vectors are kept under are there for the next call.
    OSTREL_TRY_VOID(remove_document_embeddings(database, document_id));
    OSTREL_TRY_VOID(delete_document_chunks(database, document_id));
    return true;
}

namespace {

// Raised only after an edit's transaction has succeeded, so an edit that fails or is declined does
// not count.
std::atomic<std::size_t> g_edit_syncs{0};

// The title is part of the input because it becomes the section path outside headings: the same
// text under a new title must not pass as unchanged. The separator keeps "ab" with "c" apart from
// "a" with "bc".
std::string text_digest(std::string_view text, std::string_view title)
{
    // 0xFF never occurs in UTF-8: no other split of the same bytes gives the same input.
    Sha256 hash;
    hash.update(text);
    hash.update("\xFF");
    hash.update(title);
    return hash.finish_hex();
}

} // namespace

void forget_last_sync(std::string_view document_id)
{
    LastSyncMemo::shared().forget(document_id);
}

namespace {

// The sync below; `place_ids`, when given, receives each chunk's row (kept or inserted) in chunk
// order.
Result<ChunkSyncResult> write_chunk_sync_placing(Connection& connection, std::string_view document_id,
                                                 const std::vector<Chunk>& chunks, const ChunkHashIndex& index,
                                                 const std::optional<VecTableName>& vec_table,
                                                 std::vector<std::int64_t>* place_ids)
{
    // Comes before the first write, since the entry describes rows that are about to change. If a
    // later statement fails the entry stays forgotten, which costs the next sync a full chunking
    // but never a wrong answer.
    forget_last_sync(document_id);
    ChunkSyncResult result;
    std::unordered_set<std::int64_t> claimed;
    for (std::size_t chunk_idx = 0; chunk_idx < chunks.size(); ++chunk_idx) {
        const Chunk& chunk = chunks[chunk_idx];
        const std::string hash = chunk_content_hash(chunk.content);
        const StoredChunkRef* kept = nullptr;
        if (const auto rows = index.find(hash); rows != index.end()) {
            // A row serves one chunk only, so repeated content needs as many rows as chunks. With
            // new hashes A, A, B and stored rows A (id 7) and C (id 9), the first A keeps 7, the
            // second A finds 7 claimed and is inserted, B is inserted, and 9 is deleted below.
            for (const StoredChunkRef& row : rows->second)
                if (!claimed.contains(row.id)) {
                    kept = &row;
                    break;
                }
        }
        if (!kept) {
            result.new_ids.push_back(
                OSTREL_TRY(insert_chunk_row(connection, document_id, static_cast<std::int64_t>(chunk_idx), chunk, hash)));
            if (place_ids)
                place_ids->push_back(result.new_ids.back());
            continue;
        }
        claimed.insert(kept->id);
        OSTREL_TRY_VOID(rewrite_kept_row(connection, *kept, chunk_idx, chunk));
        result.unchanged_ids.push_back(kept->id);
        if (place_ids)
            place_ids->push_back(kept->id);
    }

    for (const auto& [hash, rows] : index)
        for (const StoredChunkRef& row : rows)
            if (!claimed.contains(row.id))
                result.deleted_ids.push_back(row.id);
    // The index is grouped by hash, so sorting is what gives deletions and the reported list a
    // stable order by id.
    std::sort(result.deleted_ids.begin(), result.deleted_ids.end());
    for (std::int64_t id : result.deleted_ids)
        OSTREL_TRY_VOID(delete_chunk_row(connection, id, vec_table));
    result.total_chunks = chunks.size();
    return result;
}

} // namespace

Result<ChunkSyncResult> write_chunk_sync(Connection& connection, std::string_view document_id,
                                         const std::vector<Chunk>& chunks, const ChunkHashIndex& index,
                                         const std::optional<VecTableName>& vec_table)
{
    return write_chunk_sync_placing(connection, document_id, chunks, index, vec_table, nullptr);
}

Result<ChunkSyncResult> write_chunk_sync(Database& database, std::string_view document_id,
                                         const std::vector<Chunk>& chunks, const ChunkHashIndex& index,
                                         const std::optional<VecTableName>& vec_table)
{
    return database.transaction([&](Connection& connection) {
        return write_chunk_sync(connection, document_id, chunks, index, vec_table);
    });
}

Result<ChunkSyncResult> sync_document_chunks(Database& database, std::string_view document_id, std::string_view text,
                                             std::string_view title)
{
    return sync_document_chunks(database, document_id, text, title, {});
}

Result<ChunkSyncResult> sync_document_chunks(Database& database, std::string_view document_id, std::string_view text,
                                             std::string_view title, const AfterNewChunks& after_new_chunks)
{
    const auto after_write = [&](Connection& connection, const ChunkSyncResult& written) {
        if (after_new_chunks && !written.new_ids.empty())
            after_new_chunks(connection, written);
    };
    if (OSTREL_TRY(skip_playbook_document(database, document_id)))
        return ChunkSyncResult{};
    // A copy, so its ids, fingerprint and record remain usable after forget_last_sync erases the
    // memo's own entry.
    const std::optional<LastSync> last = LastSyncMemo::shared().find(database, document_id);
    // Matching text is not enough: the rows may have changed since, so their fingerprint is read
    // again. An empty optional means they differ and the caller goes on to a full sync.
    // Dereferences `last`, so call it only when there is an entry.
    const auto unchanged_answer = [&]() -> Result<std::optional<ChunkSyncResult>> {
        if (OSTREL_TRY(stored_rows_fingerprint(*database.lock(), document_id)) != last->rows_fingerprint)
            return std::optional<ChunkSyncResult>();
        ChunkSyncResult unchanged;
        unchanged.unchanged_ids = last->ids_in_place_order;
        unchanged.total_chunks = unchanged.unchanged_ids.size();
        return std::optional<ChunkSyncResult>(std::move(unchanged));
    };
    // A remembered chunking record compares the body stretch by stretch, which tells an unchanged
    // body as well; without one, the digest of the whole text does.
    std::string digest;
    if (last && !last->chunking) {
        digest = text_digest(text, title);
        if (last->text_digest == digest)
            if (std::optional<ChunkSyncResult> unchanged = OSTREL_TRY(unchanged_answer()))
                return std::move(*unchanged);
    }
    const std::string_view body = body_with_offset(text).body;
    std::optional<std::uint64_t> fingerprint;
    std::uint64_t read_at = 0; // the memo's clock after the sync forgot its document
    std::vector<std::int64_t> place_ids; // each chunk's row, in chunk order
    std::optional<VecTableName> vec_table;
    // Failure to resolve the table is not an error here: the sync goes on without one.
    if (auto resolved = embeddings::resolve_active_vec_table(database))
        vec_table = std::move(*resolved);
    // Call at most once per sync, after the commit, as it moves `digest` and `place_ids` away.
    // Without a fingerprint, or with a row count other than the chunk count, nothing is recorded
    // and the next sync chunks in full.
    const auto remember = [&](std::shared_ptr<const ChunkingRecord> record, std::size_t chunk_count) {
        if (!fingerprint || place_ids.size() != chunk_count)
            return;
        LastSync sync{&database, std::move(digest), *fingerprint, std::move(place_ids), std::move(record)};
        LastSyncMemo::shared().remember(document_id, std::move(sync), read_at);
    };

    // After an edit of a long body, only the chunks around the edit are made and written again.
    if (last && last->chunking) {
        std::optional<ChunkingEdit> edit = rechunk_markdown_edit(*last->chunking, body, title);
        // An unchanged body alone does not settle it: first_chunk must also lie past the last
        // remembered row, meaning no chunk differs. Otherwise the edit is written. If the rows
        // turn out to have changed, control falls through to the full chunking.
        if (edit && edit->body_unchanged && edit->first_chunk == last->ids_in_place_order.size()) {
            if (std::optional<ChunkSyncResult> unchanged = OSTREL_TRY(unchanged_answer()))
                return std::move(*unchanged);
        } else if (edit) {
            const RememberedRows rows{last->rows_fingerprint, last->ids_in_place_order};
            std::optional<ChunkSyncResult> edited =
                OSTREL_TRY(database.transaction([&](Connection& connection) -> Result<std::optional<ChunkSyncResult>> {
                    forget_last_sync(document_id);
                    RememberedRows left;
                    // An empty result is no failure: the edit was not applied to these rows,
                    // `fingerprint` stays unset, and the full sync below takes over.
                    auto written = OSTREL_TRY(write_chunk_edit(connection, document_id, rows, *edit, vec_table, left));
                    if (written) {
                        fingerprint = left.fingerprint;
                        place_ids = std::move(left.ids_in_place_order);
                        read_at = LastSyncMemo::shared().now();
                        after_write(connection, *written);
                    }
                    return written;
                }));
            if (edited) {
                ++g_edit_syncs;
                remember(std::make_shared<const ChunkingRecord>(std::move(edit->record)), edited->total_chunks);
                return std::move(*edited);
            }
            place_ids.clear();
        }
    }

    if (digest.empty())
        digest = text_digest(text, title);
    RecordedChunking chunking = chunk_markdown_recorded(body, title);
    const std::vector<Chunk>& chunks = chunking.chunks;
    const ChunkHashIndex index = OSTREL_TRY(load_chunk_hash_index(database, document_id));
    // Joined with the chunk writes of the other documents synced at the same time (a first index
    // syncs every note): one commit for all.
    ChunkSyncResult synced = OSTREL_TRY(database.joined_transaction([&](Connection& connection) -> Result<ChunkSyncResult> {
        ChunkSyncResult written =
            OSTREL_TRY(write_chunk_sync_placing(connection, document_id, chunks, index, vec_table, &place_ids));
        // Read in the same hold of the lock, so that it is what this sync left.
        if (auto rows = stored_rows_fingerprint(connection, document_id))
            fingerprint = *rows;
        // Must follow the forgetting and precede the commit. If this sync forgot the document at
        // clock 12 and reads 12 here, its entry is accepted, as 12 is not later than 12. Should
        // another writer forget the same document at 13 before `remember` runs, 13 > 12 and the
        // entry is refused.
        read_at = LastSyncMemo::shared().now();
        after_write(connection, written);
        return written;
    }));
    std::shared_ptr<const ChunkingRecord> record;
    if (chunking.record)
        record = std::make_shared<const ChunkingRecord>(std::move(*chunking.record));
    remember(std::move(record), chunks.size());
    return synced;
}

std::size_t edit_syncs()
{
    return g_edit_syncs.load();
}

Result<std::vector<DocumentChunk>> rechunk_document(Database& database, std::string_view document_id,
                                                    std::string_view text, std::string_view title)
{
    if (OSTREL_TRY(skip_playbook_document(database, document_id)))
        return std::vector<DocumentChunk>{};
    const std::vector<Chunk> chunks = chunk_file_text(text, title);
    // Nothing is matched by hash here, so even a chunk whose content is unchanged loses its row
    // and has to be embedded again.
    OSTREL_TRY_VOID(delete_document_chunks(database, document_id));
    return insert_document_chunks(database, document_id, chunks);
}

} // namespace ostrel::indexing

#include "indexing/chunk_store/chunk_sync.hpp"

#include <algorithm>
#include <unordered_set>

#include "database/database.hpp"
#include "database/neighbours/embedding_rollback.hpp"
#include "filesystem/frontmatter_block.hpp"
#include "embeddings/active_vec_table.hpp"
#include "indexing/chunking/chunk_markdown.hpp"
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
    OSTREL_TRY_VOID(remove_document_embeddings(database, document_id));
    OSTREL_TRY_VOID(delete_document_chunks(database, document_id));
    return true;
}

Result<ChunkSyncResult> write_chunk_sync(Connection& connection, std::string_view document_id,
                                         const std::vector<Chunk>& chunks, const ChunkHashIndex& index,
                                         const std::optional<VecTableName>& vec_table)
{
    ChunkSyncResult result;
    std::unordered_set<std::int64_t> claimed;
    for (std::size_t chunk_idx = 0; chunk_idx < chunks.size(); ++chunk_idx) {
        const Chunk& chunk = chunks[chunk_idx];
        const std::string hash = chunk_content_hash(chunk.content);
        std::optional<std::int64_t> kept;
        if (const auto rows = index.find(hash); rows != index.end()) {
            for (const StoredChunkRef& row : rows->second)
                if (!claimed.contains(row.id)) {
                    kept = row.id;
                    break;
                }
        }
        if (!kept) {
            result.new_ids.push_back(
                OSTREL_TRY(insert_chunk_row(connection, document_id, static_cast<std::int64_t>(chunk_idx), chunk, hash)));
            continue;
        }
        claimed.insert(*kept);
        // Content and hash are equal already; the kind is not rewritten.
        auto update = OSTREL_TRY(connection.prepare(
            "UPDATE chunks SET chunk_index = ?1, section_path = ?2, start_offset = ?3, end_offset = ?4, "
            "token_count = ?5 WHERE id = ?6"));
        OSTREL_TRY_VOID(update.bind_all(static_cast<std::int64_t>(to_stored_int(chunk_idx)), chunk.section_path,
                                        static_cast<std::int64_t>(to_stored_int(chunk.start_offset)),
                                        static_cast<std::int64_t>(to_stored_int(chunk.end_offset)),
                                        static_cast<std::int64_t>(to_stored_int(chunk.token_count)), *kept));
        OSTREL_TRY(update.execute());
        result.unchanged_ids.push_back(*kept);
    }

    for (const auto& [hash, rows] : index)
        for (const StoredChunkRef& row : rows)
            if (!claimed.contains(row.id))
                result.deleted_ids.push_back(row.id);
    std::sort(result.deleted_ids.begin(), result.deleted_ids.end());
    for (std::int64_t id : result.deleted_ids) {
        if (vec_table) {
            // A statement that fails in SQLite does not end the transaction around it, so a missing
            // vector table only leaves the vector for garbage collection.
            if (auto remove = connection.prepare("DELETE FROM " + vec_table->quoted() + " WHERE chunk_id = ?1")) {
                if (remove->bind(1, id))
                    (void)remove->execute();
            }
        }
        auto remove = OSTREL_TRY(connection.prepare("DELETE FROM chunks WHERE id = ?1"));
        OSTREL_TRY_VOID(remove.bind(1, id));
        OSTREL_TRY(remove.execute());
    }
    result.total_chunks = chunks.size();
    return result;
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
    if (OSTREL_TRY(skip_playbook_document(database, document_id)))
        return ChunkSyncResult{};
    const std::vector<Chunk> chunks = chunk_file_text(text, title);
    const ChunkHashIndex index = OSTREL_TRY(load_chunk_hash_index(database, document_id));
    std::optional<VecTableName> vec_table;
    if (auto resolved = embeddings::resolve_active_vec_table(database))
        vec_table = std::move(*resolved);
    return write_chunk_sync(database, document_id, chunks, index, vec_table);
}

Result<std::vector<DocumentChunk>> rechunk_document(Database& database, std::string_view document_id,
                                                    std::string_view text, std::string_view title)
{
    if (OSTREL_TRY(skip_playbook_document(database, document_id)))
        return std::vector<DocumentChunk>{};
    const std::vector<Chunk> chunks = chunk_file_text(text, title);
    OSTREL_TRY_VOID(delete_document_chunks(database, document_id));
    return insert_document_chunks(database, document_id, chunks);
}

} // namespace ostrel::indexing

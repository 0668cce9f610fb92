#pragma once

// The small statements on the `chunks` table and the document rows the chunk store reads. Each
// takes the database lock for its own statements (the `Connection&` forms run on a connection
// whose lock the caller holds, inside or outside a transaction of the caller's). Every failure is
// SQLite's message.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "database/records/document_chunk.hpp"
#include "database/vec_tables.hpp"
#include "indexing/chunking/chunk.hpp"
#include "util/result.hpp"

namespace ostrel {
class Connection;
class Database;
} // namespace ostrel

namespace ostrel::indexing {

// A stored chunk row is the page's `DocumentChunk` record (database/records/document_chunk.hpp); its
// `created_at` is none for a row just inserted and not read back.
nlohmann::ordered_json to_json(const std::vector<DocumentChunk>& chunks);

// The 64 lowercase hexadecimal digits of the SHA-256 of the text's bytes, without a prefix.
std::string chunk_content_hash(std::string_view text);

// A stored row with the columns a sync may rewrite (none where the column is NULL), so that a kept
// row whose values are already right is not written again.
struct StoredChunkRef {
    std::int64_t id = 0;
    std::int64_t chunk_index = 0;
    std::optional<std::string> section_path;
    std::optional<std::int64_t> start_offset;
    std::optional<std::int64_t> end_offset;
    std::optional<std::int64_t> token_count;
};

// The document's stored rows by content hash, each list in the order the database gave the rows.
using ChunkHashIndex = std::unordered_map<std::string, std::vector<StoredChunkRef>>;

// Content hash -> how many of the document's chunks carry it.
using ChunkHashCounts = std::map<std::string, std::size_t>;

Result<ChunkHashIndex> load_chunk_hash_index(Connection& connection, std::string_view document_id);
Result<ChunkHashIndex> load_chunk_hash_index(Database& database, std::string_view document_id);

// One INSERT per chunk (`chunk_index` from 0), under one hold of the lock but in no transaction:
// the rows inserted before a failure stay. Gives the stored rows, `created_at` none.
Result<std::vector<DocumentChunk>> insert_document_chunks(Database& database, std::string_view document_id,
                                                          const std::vector<Chunk>& chunks);

// The INSERT of one chunk at position `chunk_index`; gives the new row's id.
Result<std::int64_t> insert_chunk_row(Connection& connection, std::string_view document_id, std::int64_t chunk_index,
                                      const Chunk& chunk, std::string_view content_hash);

// A row a sync keeps takes its new chunk's place `chunk_idx`, section path, offsets and token
// count, each written only where it differs (none at all when the row is right already).
Result<void> rewrite_kept_row(Connection& connection, const StoredChunkRef& row, std::size_t chunk_idx,
                              const Chunk& chunk);

// The document's rows with every column, by `chunk_index`.
Result<std::vector<DocumentChunk>> load_document_chunks(Database& database, std::string_view document_id);

// Whether the document has at least one chunk row.
Result<bool> is_chunked(Database& database, std::string_view document_id);

Result<ChunkHashCounts> load_chunk_hashes(Database& database, std::string_view document_id);

Result<void> delete_document_chunks(Database& database, std::string_view document_id);

// One chunk row and its vector in `vec_table` (when given), inside the caller's transaction.
Result<void> delete_chunk_row(Connection& connection, std::int64_t id, const std::optional<VecTableName>& vec_table);

// The document's `file_path`; none when the index has no row for it.
Result<std::optional<std::string>> load_document_file_path(Database& database, std::string_view document_id);

struct DocumentTitleAndPath {
    std::string title;
    std::string file_path;
};

// Fails with "Query returned no rows" when the index has no row for the document.
Result<DocumentTitleAndPath> load_document_title_and_path(Database& database, std::string_view document_id);

// The stored integers are 32-bit: the chunker's 64-bit values cut to their low 32 bits.
std::int32_t to_stored_int(std::uint64_t value);

} // namespace ostrel::indexing

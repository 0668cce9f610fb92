#pragma once

// The indexing worker's own statements on the index tables. Each takes the database lock for
// its own statement and fails with SQLite's message unless said otherwise.

#include <cstdint>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace ostrel {
class Database;
}

namespace ostrel::indexing {

// Whether `document_index` has a row of that id.
Result<bool> document_exists(Database& database, std::string_view document_id);

// The ids of the document's chunks without a `chunk_embeddings` row, in the database's order.
Result<std::vector<std::int64_t>> list_unembedded_chunk_ids(Database& database, std::string_view document_id);

// Whether the document has a chunk without a `chunk_embeddings` row.
Result<bool> has_unembedded_chunks(Database& database, std::string_view document_id);

// embed_status = 'embedded'; an indexing error recorded before is over (index_status back to
// 'indexed', index_error cleared).
Result<void> mark_document_embedded(Database& database, std::string_view document_id);

// index_status = 'error' with `message` as index_error: the document's last job failed for good,
// which the Explorer's badge and the integrity report show.
Result<void> mark_document_failed(Database& database, std::string_view document_id, std::string_view message);

// embed_status = 'embedded' where it held another value that is not NULL; gives the rows changed.
Result<std::int64_t> mark_document_embedded_once(Database& database, std::string_view document_id);

} // namespace ostrel::indexing

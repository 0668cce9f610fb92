#pragma once

// The statements of the change dispatch, each a small function that holds the database lock for
// its own statement (or its one transaction).

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace ostrel {

class Database;

// How many paths one id lookup binds at most.
inline constexpr std::size_t kPathLookupGroup = 500;

// The ids of the rows whose `file_path` is one of `paths`, by path. One statement per group of
// up to 500 paths, in order; any failure fails the whole lookup.
Result<std::map<std::string, std::string>> lookup_document_ids_by_path(Database& database,
                                                                       std::span<const std::string> paths);

// True when a row has both this id and this path.
Result<bool> index_entry_exists(Database& database, std::string_view document_id, std::string_view path);

struct IndexRowRef {
    std::string id;
    std::string file_path;

    bool operator==(const IndexRowRef&) const = default;
};

// The rows whose path lies below `folder` (normalised text), by the exact folder rule of
// util/workspace_path.hpp (letter case counts).
Result<std::vector<IndexRowRef>> list_index_rows_under_folder(Database& database, std::string_view folder);

// Points the row of `old_path` at `new_path` with file name `file_name` and `updated_at` now;
// gives the number of rows changed. Fails with SQLite's message (for example when a row already
// has `new_path`).
Result<std::int64_t> update_moved_file_path(Database& database, std::string_view new_path, std::string_view file_name,
                                            std::string_view old_path);

// The `embedded_documents` counter of `indexing_stats`.
Result<std::int64_t> read_embedded_documents_stat(Database& database);

// Queues a pending job `operation` with `priority` for each id, in one transaction; a pending job
// of the same document and operation stays and keeps the larger priority. Stops at the first
// failing insert and rolls everything back.
Result<void> enqueue_chunk_jobs_batch(Database& database, std::span<const std::string> document_ids,
                                      std::string_view operation, std::int64_t priority);

// Deletes the document's chunks, then clears its `embed_status`; no transaction.
Result<void> clear_document_chunks(Database& database, std::string_view document_id);

} // namespace ostrel

#pragma once

// The statements on documents and their index data that the document, draft and workspace
// operations run. Each takes the `Database` lock for its own statement only; the multi-statement
// ones below are separate statements, not one transaction, so other work may interleave.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/records/document_index_entry.hpp"
#include "database/records/stored_document.hpp"
#include "util/result.hpp"

namespace ostrel {
class Database;
}

namespace ostrel::documents {

// The ids of the `document_index` rows whose file lies under `folder` (component-wise), in the
// table's order. The LIKE test finds the candidates; as LIKE ignores ASCII case and paths here
// are case-sensitive, each candidate's path must also begin with the folder's text byte for byte,
// so a folder "/w/Docs" never takes the rows of "/w/docs". A failed query or a row whose id cannot
// be read fails the whole listing with the database's message.
Result<std::vector<std::string>> select_document_ids_under_folder(Database& database, std::string_view folder);

// Deletes the document's chunks, its pending and processing queue jobs and its index row, in this
// order, stopping at the first failure.
Result<void> purge_document_rows(Database& database, std::string_view document_id);

// Deletes the document's chunks, clears `embed_status` of its index row and deletes its pending
// and processing queue jobs, in this order, stopping at the first failure. The row stays.
Result<void> reset_document_chunks(Database& database, std::string_view document_id);

struct DocumentIdAndPath {
    std::string id;
    std::string file_path;
    bool operator==(const DocumentIdAndPath&) const = default;
};

// The row whose id equals `key`, else a row whose file path equals it; none when neither exists.
Result<std::optional<DocumentIdAndPath>> lookup_document_id_and_path(Database& database, std::string_view key);

// The whole index row of `id`; no row fails with "Query returned no rows".
Result<DocumentIndexEntry> load_document_entry(Database& database, std::string_view id);

// Every index row as a `StoredDocument` with empty content, most recently updated first; rows
// that cannot be read are left out (collect_stored_documents). Fails only when the statement
// cannot be prepared.
Result<std::vector<StoredDocument>> list_document_entries(Database& database);

// Moves the index row of the file at `from` to `to` in place after a rename on disk: `file_path`,
// `file_name` and `title` (both the new file name with its extension) and `updated_at`. The id is
// kept, so everything that refers to the document follows. Gives the number of rows changed (0
// when `from` was not indexed); fails with the database's message ("UNIQUE constraint failed:
// document_index.file_path" when a row already holds `to`).
Result<std::int64_t> move_index_row(Database& database, std::string_view from, std::string_view to);

} // namespace ostrel::documents

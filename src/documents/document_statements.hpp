#pragma once

// The statements on documents and their index data that the document, draft and workspace
// operations run. Each takes the `Database` lock for its own statement only; the multi-statement
// ones below are separate statements, not one transaction, so other work may interleave.

#include <cstdint>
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


// The values of the index row of a document the page creates; the hash, size and modification
// time are those the workspace scanner stores for the file, so that the next index
// synchronisation finds the row in step with its file.
struct InsertDocumentRow {
    std::string id;
    std::string file_path; // normalised path text
    std::string file_name;
    std::string file_hash;
    std::int64_t file_size = 0;
    std::string file_modified_at;
    std::string title;
    std::optional<std::string> category;
    std::int32_t word_count = 0;
    std::string timestamp; // written as last_indexed_at, created_at and updated_at
};

// Inserts the row with `index_status` 'pending' and no tags or summary. A row that already holds
// the path takes the new id, hash, size, modification time, title, category and `updated_at`, and
// keeps the rest (its file name, tags, summary, word count, statuses and `created_at`). Fails with
// the database's message.
Result<void> insert_document_index_row(Database& database, const InsertDocumentRow& row);

// The changes `update_document` makes to a row. `content` only tells whether a new text is on
// its way to the file; the row does not hold the text.
struct DocumentFieldUpdate {
    std::optional<std::string> title;
    bool has_content = false;
    std::optional<std::string> summary;
    std::optional<std::string> file_path; // the document's new path after a rename
    std::string id;
};

// Sets the title, the summary and the path (with its file name, "" when the path has none) that
// are present, and `updated_at` to SQLite's datetime('now'), in one statement. With none of them
// present: success without touching the database when `has_content`, else "No fields to update".
// An id without a row changes nothing and is no error.
Result<void> update_document_fields(Database& database, const DocumentFieldUpdate& update);

// Deletes the document's index row, its chunk embeddings, its chunks and its chat messages, in one
// transaction: either all go or, on a failure (its message is the error), none. An id without a
// row still clears what is filed under it.
Result<void> delete_document_rows(Database& database, std::string_view document_id);

// True only when the setting `indexing_enabled` is stored as exactly "true"; a missing row, NULL
// or any other text is false. Fails with the database's message.
Result<bool> read_indexing_enabled(Database& database);

} // namespace ostrel::documents

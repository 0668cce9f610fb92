#pragma once

// The statements of indexing one file, each one prepared statement run under the database lock
// for its own duration, but for the row's write, which reads the row back in the same
// transaction (one joined with the row writes of concurrent calls); other writers interleave
// between them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "database/records/document_index_entry.hpp"
#include "util/result.hpp"

namespace ostrel {
class Database;
}

namespace ostrel::document_files {

// The whole row whose `file_path` is exactly `path`, or nothing when there is none. Any other
// failure, a row that cannot be mapped included, is SQLite's error.
Result<std::optional<DocumentIndexEntry>> find_document_by_path(Database& database, std::string_view path);

// The id of the row of `path`, or nothing.
Result<std::optional<std::string>> select_indexed_id(Database& database, std::string_view path);

// The id of a row other than `id` that holds `path`, or nothing.
Result<std::optional<std::string>> select_other_indexed_id(Database& database, std::string_view path,
                                                           std::string_view id);

// Points the row of `id` at `path`; the number of changed rows is not looked at.
Result<void> rebind_document_path(Database& database, std::string_view path, std::string_view id);

// The values one indexing writes into the row of a path.
struct IndexedDocumentValues {
    std::string id;
    std::string file_path;
    std::string file_name;
    std::string file_hash;
    std::int64_t file_size = 0;
    std::string file_modified_at;
    std::string title;
    std::optional<std::string> category;
    std::optional<std::string> tags; // compact JSON array text
    std::optional<std::string> summary;
    std::int64_t word_count = 0;
    std::string now; // last_indexed_at, updated_at, and created_at of a new row
};

// Inserts the row, or refreshes the row of the same path, which keeps its id, file name and
// creation time (`index_status` becomes "indexed"; `embed_status` of a new row is the default),
// and gives the row of the path as read back in the same transaction, which it shares with the
// row writes of other calls running at the same time (Database::joined_transaction): it returns
// once that transaction committed. Fails with SQLite's error, or with "Failed to retrieve indexed
// document" when the row is not there afterwards; either way nothing of it is written, and the
// other calls' rows are not touched.
Result<DocumentIndexEntry> write_indexed_document(Database& database, const IndexedDocumentValues& values);

// The row written by write_indexed_document_if_settled, with the setting `indexing_enabled` as
// read in the same transaction.
struct SettledRow {
    DocumentIndexEntry entry;
    bool indexing_switched_on = false;
};

// The common case of a file that carries its id, in one joined transaction as
// write_indexed_document: when the path has no row or a row under `values.id`, and no row of
// another path holds that id, the row is written and read back as there, and the setting
// `indexing_enabled` read (as read_indexing_switch reads it). Otherwise nothing is written and
// nothing comes back: the identity is then for the caller to settle step by step. Fails as
// write_indexed_document, the other calls' rows untouched.
Result<std::optional<SettledRow>> write_indexed_document_if_settled(Database& database,
                                                                    const IndexedDocumentValues& values);

// True only when the setting `indexing_enabled` is exactly "true"; no row and NULL are false.
Result<bool> read_indexing_switch(Database& database);

} // namespace ostrel::document_files

#pragma once

// The statements of the scanner on `document_index`, each under the database lock for its own
// duration.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel {

class Database;

// The values of one file as the scanner writes them into its row.
struct DocumentIndexRow {
    std::string id;
    std::string file_path;        // normalised path text
    std::string file_name;        // "unknown" when the path has none
    std::string file_hash;        // empty when the file could not be hashed
    std::int64_t file_size = 0;   // 0 when the metadata could not be read
    std::string file_modified_at; // RFC 3339 UTC "+00:00"
    std::string title;            // the file name with its extension, or "Untitled"
    std::optional<std::string> category;
    std::optional<std::string> tags; // compact JSON array text
    std::optional<std::string> summary;
    std::int64_t word_count = 0;
    std::string now; // written as last_indexed_at, created_at and updated_at (or updated_at alone)
};

// The id of the row whose `file_path` is exactly `path`, or nothing.
Result<std::optional<std::string>> select_document_id_by_path(Database& database, std::string_view path);

// True when a row has the id.
Result<bool> document_id_exists(Database& database, std::string_view id);

// Inserts the row with `index_status` 'indexed'; fails with SQLite's message, also when a row
// with the same id or path exists (no conflict clause).
Result<void> insert_document_index_row(Database& database, const DocumentIndexRow& row);

// Points the row of `row.id` at this file: path, file name, hash, size, modification time, title
// and `updated_at` change; category, tags, summary, word count, statuses and `created_at` stay.
// Gives the number of rows changed.
Result<std::int64_t> update_document_index_row(Database& database, const DocumentIndexRow& row);

} // namespace ostrel

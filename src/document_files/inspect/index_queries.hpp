#pragma once

// The read-only views of the document index that the page's document list and its diagnostics
// use: the short list of every document and one path by its id (one whole row by its path is
// `document_files::find_document_by_path`, the lookup of indexing one file). Each
// is one prepared statement under the database lock, held for the whole read of its rows.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/records/document_index_entry.hpp"
#include "database/records/document_list_item.hpp"
#include "util/result.hpp"

namespace ostrel {

class Database;

// Every `document_index` row as a `DocumentListItem`, newest `file_modified_at` first (by text
// comparison). `embed_status` NULL reads as "pending"; `tags` that are not a JSON array of
// strings read as none. A row with NULL in `id`, `file_path`, `file_name`, `title`,
// `file_modified_at` or `index_status`, or a `word_count` that is NULL or outside the signed
// 32-bit range, is left out without a message. Fails with SQLite's message when the statement
// cannot be prepared or a step fails (a list cut short is never given as the whole list).
Result<std::vector<DocumentListItem>> list_document_items(Database& database);

// The stored `file_path` of the row with this id, as stored; nothing when there is no such row.
// Fails with SQLite's message when the statement cannot be prepared or run.
Result<std::optional<std::string>> lookup_document_path(Database& database, std::string_view document_id);

} // namespace ostrel

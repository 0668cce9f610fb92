#pragma once

// The statements of embedding on open, on `document_index`. Each takes the database lock for its
// own statement and fails with SQLite's text.

#include <cstdint>
#include <string_view>

#include "util/result.hpp"

namespace ostrel {
class Database;
}

namespace ostrel::indexing {

// The editor text of an editor-only document as the chat turn hands it over.
struct BufferDocument {
    std::string_view id;
    std::string_view path;
    std::string_view content;
    std::string_view title;
};

// Writes the document's index row: a new row with the path, the title as file name and title, the
// content's SHA-256, byte length and word count, 'indexed' and every time now; an existing row of
// the id gets the new hash, size, title, word count, status and times, and keeps its path, file
// name and creation time. An existing row whose stored path does not begin with "virtual://" is
// left exactly as it is: then false. A path that another row holds fails on the unique path.
Result<bool> upsert_buffer_index_row(Database& database, const BufferDocument& document);

// embed_status 'embedded' and last_embedded_at now; gives the number of rows changed (0 when the
// row is gone).
Result<std::int64_t> mark_open_document_embedded(Database& database, std::string_view document_id);

} // namespace ostrel::indexing

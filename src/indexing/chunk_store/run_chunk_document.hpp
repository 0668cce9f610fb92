#pragma once

// The body of the page's `chunk_document` (and of the document indexing commands): the
// document's file read again and all of its chunk rows replaced.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "indexing/chunk_store/chunk_statements.hpp"
#include "util/result.hpp"

namespace ostrel {
class Database;
}

namespace ostrel::indexing {

// The largest document file that is chunked; a larger one reads as unreadable.
inline constexpr std::size_t kMaxChunkedFileBytes = 64 * 1024 * 1024;

// Looks up the document's title and file path, reads the file (a regular file of at most
// kMaxChunkedFileBytes, as UTF-8 text) and re-chunks it with `rechunk_document`. An unreadable
// file logs "Failed to read file <path> for document <id>: <cause>" and counts as empty; an empty
// text logs "Document <id> has no content to chunk" and answers an empty list, leaving the stored
// chunks as they were. Fails with "Document not found in index: " and the database's text when the
// index has no row for the id, and with the database's text when re-chunking fails. Log target:
// ostrel_lib::commands::indexing.
Result<std::vector<DocumentChunk>> run_chunk_document(Database& database, std::string_view document_id);

} // namespace ostrel::indexing

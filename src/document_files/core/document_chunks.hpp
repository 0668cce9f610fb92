#pragma once

// The chunks of one document's text, kept in step with the text by content hash, in the least
// form that indexing one file needs (the indexing subsystem owns chunking; this stands in for it
// until its chunker exists, and writes the same rows).
//
// Chunking: the body after the front matter is cut at headings into sections, and each section's
// paragraphs are packed into chunks of at most about 500 tokens (4 bytes a token); a longer
// paragraph is cut at sentence ends. Each chunk carries its section path (the heading above it,
// or the document's title before the first heading) and its offsets in UTF-16 code units from
// the start of the body.
//
// Syncing keeps a stored chunk whose content hash matches a new chunk (so its embedding stays
// valid), inserts the chunks no stored row matches, and deletes the rest with their vectors, all
// in one transaction under one hold of the database lock. A playbook (a file named
// "*.playbook.md") has no chunks: its stored chunks are removed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace ostrel {
class Database;
}

namespace ostrel::document_files {

struct TextChunk {
    std::string content;
    std::string section_path;
    std::int64_t start_offset = 0; // UTF-16 code units from the start of the body
    std::int64_t end_offset = 0;
    std::int64_t token_count = 0;
};

// The chunks of `text` (a whole document, front matter included), in order.
std::vector<TextChunk> chunk_document_text(std::string_view text, std::string_view title);

struct ChunkSyncSummary {
    std::vector<std::int64_t> unchanged_ids;
    std::vector<std::int64_t> new_ids; // rows without an embedding yet
    std::vector<std::int64_t> deleted_ids;
    std::int64_t total_chunks = 0;
};

// Brings the stored chunks of `document_id` in line with `text` as described above. Fails with
// SQLite's message; the transaction is then rolled back and the stored chunks stay as they were.
Result<ChunkSyncSummary> sync_document_chunks(Database& database, std::string_view document_id, std::string_view text,
                                              std::string_view title);

} // namespace ostrel::document_files

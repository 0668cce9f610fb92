#pragma once

// Bringing one document file into the document index, following the id in its front matter.
//
// The file is the truth about its id:
// - a file the index already knows by its path keeps its row; only its identity is settled
//   (a lost id is written back, an id edited on disk re-keys the index);
// - a new path whose id belongs to a row whose file is gone is the same document moved or renamed
//   outside the system: that row is pointed at the new path, keeping its chunks, chats and
//   metadata;
// - a new path whose id belongs to another file that still exists is a copy: it gets a new id
//   written into its front matter and a row of its own;
// - otherwise the file gets a new row (and an id written into it when it had none).
// Each step takes the database lock for its own statement, so a writer in between can make the
// final insert fail on the unique path or id; the operation then fails and can be retried.

#include <filesystem>
#include <optional>
#include <string>

#include "util/result.hpp"

namespace ostrel {

class Database;

// Indexes the file at `path` as described above. Gives the document's id, or nothing when the
// file was skipped (a copy whose new id could not be written, or a copy whose id is not of the
// system's form, which is logged as a duplicate). Fails, with nothing written to the database,
// when the path names something other than a regular file ("Not a regular file: <path>"), when
// the file cannot be read as UTF-8 text or its id cannot be minted, or with SQLite's message. Files the id write policy excludes (id_write_policy.hpp) are indexed without writing:
// one without an id gets an id kept in the database only.
Result<std::optional<std::string>> index_document_file(Database& database, const std::filesystem::path& path);

} // namespace ostrel

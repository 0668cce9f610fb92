#pragma once

// The record-level document operations behind the document commands: creating a document file in
// a workspace root together with its index row, reading one or all rows, changing a document's
// title, summary or text, and deleting it (its file to the trash, then its index data).
//
// The row is a cache of the file. A created document's row holds the hash, size and modification
// time the workspace scanner would store for the new file, so an index synchronisation right
// after finds nothing changed. Each database step takes the lock for its own statement; two
// commands on one document may interleave between steps, and no lock is held across file work.
//
// Log records use the target "ostrel_lib::commands::documents".

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "database/records/stored_document.hpp"
#include "documents/document_records.hpp"
#include "settings/ostrel_config.hpp"
#include "util/result.hpp"

namespace ostrel {
class Database;
class WriteGuard;
} // namespace ostrel

namespace ostrel::documents {

// Creates "<date>-<slug>.md" in the root `input.root_path` (which must be a configured root:
// "Path is not a registered workspace root: <path>"; the file goes into the folder as the settings
// spell it) with a new front matter (fresh id, created
// and modified now, the title, source "create"), a blank line and `input.content`, then inserts
// its index row ('pending', word count of the content) and, when the setting `indexing_enabled`
// is "true", queues a "chunk" job of priority 15. The answer's content is `input.content`. A
// failure after the file was written leaves the file on disk; a failure to read the setting or to
// queue the job is only logged.
Result<StoredDocument> create_document(Database& database, const OstrelConfig& config, const CreateDocument& input);

// The row of `id` ("Query returned no rows" when none) with the whole text of its file, front
// matter included; "" when the file cannot be read as UTF-8 text or has no file on disk.
Result<StoredDocument> get_document(Database& database, std::string_view id);

// Every readable row, most recently updated first, each with content "".
Result<std::vector<StoredDocument>> list_documents(Database& database);

// Changes the document of `id`, in this order, each failure ending the operation: the write guard
// must allow the row's file; a new title (different from the row's) renames the file after it
// when the file exists and its name would change (the guard must allow the new name too); the row
// takes the title, summary and new path ("No fields to update" when the input holds nothing; when
// this fails after a rename, the file is moved back to its old name); a new content replaces the
// document's text atomically under the front matter the file already has, unless the content
// brings a front matter block of its own. Answers as `get_document`. The row's hash, size and
// word count are left for the next index synchronisation, which notices the new text.
Result<StoredDocument> update_document(Database& database, WriteGuard& guard, std::string_view id,
                                       const UpdateDocument& input);

// Moves a file to the user's trash, from where the desktop can restore it; fails with the trash's
// own message, the file then left where it was.
using MoveToTrash = std::function<Result<void>(const std::filesystem::path& path)>;

// Deletes the document of `id`: its file (when there is one) goes to the trash through `trash`,
// once the write guard allows it, and only then are its vectors, index row, chunk embeddings, chunks and chat
// messages deleted and the indexing statistics recalculated. A refusal of the guard or a failed
// move to the trash deletes nothing.
Result<void> delete_document(Database& database, WriteGuard& guard, std::string_view id, const MoveToTrash& trash);

// The text written for `update_document`'s new `content` over the file text `current`: the content
// itself when it opens with a front matter block or the file has none; otherwise the file's front
// matter (and the blank line after it) kept, followed by the content.
std::string text_with_kept_frontmatter(std::string_view current, std::string_view content);

} // namespace ostrel::documents

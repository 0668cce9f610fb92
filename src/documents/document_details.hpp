#pragma once

// The document details: what a document's front matter says about it (title, summary, tags,
// category, custom properties, the memory block under `ostrel`), read for the page and written
// back into the file. The file is the only store: nothing is cached between calls.
//
// Log records use the target "ostrel_lib::commands::document_details".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "documents/document_details_records.hpp"
#include "filesystem/document_frontmatter.hpp"
#include "util/result.hpp"

namespace ostrel {
class Database;
class WriteGuard;
} // namespace ostrel

namespace ostrel::documents {

inline constexpr std::string_view kUnreadableProperties =
    "The document's properties could not be read. Fix them in another editor first.";

// The details of the document at `path` (used as given). A file without a readable front matter
// (none, an unclosed one, YAML the reader refuses) is no error: its record has id "", status
// "draft", the file's creation and last-write times (empty when they cannot be read) and the
// words of the whole text. Fails with "Failed to read file: <system text>" when the file cannot
// be read as UTF-8 text.
Result<DocumentDetails> get_document_details(std::string_view path);

// Writes `updates` into the front matter of the document at `path` and gives the document's path:
// `path` unchanged, or, when a new title renamed the file, the new path (display_path form).
// In order: the write guard must allow `path` (its refusal is the error, nothing read); the file
// is read ("Failed to read file: ..."); a fenced front matter that does not read fails with
// kUnreadableProperties (file untouched), a missing or unclosed one is replaced by a new record
// (fresh id, now, active) in front of the whole text; the updates are applied; `modified` is set
// to now (on every call); the document is composed and replaces the file atomically, provided
// the file is still the one that was read ("Failed to write file: ..." otherwise, the newer file
// kept). Then a changed title renames the file after it; a failed rename is dropped (the content
// stays written under the old name). After a rename the new path is granted by the write guard
// like a file the user opened, and, given a database, the index row follows the file (a failure
// there is logged: the next index sync brings the row in step).
Result<std::string> update_document_details(std::string_view path, const DocumentDetailsUpdate& updates,
                                            WriteGuard& guard, Database* database = nullptr);

struct FrontmatterAndBody {
    DocumentFrontmatter frontmatter;
    std::string body;
};

// For the document-memory bootstrap: the front matter and body of `text`; a fenced front matter
// that does not read fails with kUnreadableProperties; without one, a new record for a created
// document titled with the file name less its last extension ("Untitled" when the path has no
// usable file name) and the whole text as body. Reads and writes nothing.
Result<FrontmatterAndBody> load_or_create_frontmatter(std::string_view text, std::string_view path);

struct ClassificationOutcome {
    DocumentMemoryBlock block;
    std::optional<std::string> summary;
};

// Applies an AI classification reply (a JSON object; anything else changes nothing) to a memory
// block: "type" and "tone" through normalize_document_type, "language" through
// normalize_language_code (with `keep_existing`, a value the block already has stays); without
// `keep_existing`, "constraints" (an array) replaces the constraints with its first 10 usable
// strings, each clipped to 200 characters. "summary" is clipped to 600 characters and handed back,
// never stored in the block. Keys of the wrong type change nothing.
ClassificationOutcome apply_classification_reply(const nlohmann::ordered_json& reply, DocumentMemoryBlock block,
                                                 bool keep_existing);

// The words of `text`: maximal runs of characters that are not Unicode white space.
std::uint64_t count_words(std::string_view text);

// Each tag lower-cased and then trimmed; empty ones dropped; of equal tags only the first kept.
std::vector<std::string> normalize_tags(const std::vector<std::string>& tags);

// Cuts the constraints to the last `limit` (the earlier ones dropped).
void keep_last_constraints(DocumentMemoryBlock& block, std::size_t limit = 10);

// No type, language, tone or focus, no constraints, empty playbook exceptions, no other keys.
bool is_empty_memory_block(const DocumentMemoryBlock& block);

// Applies a memory update to the front matter's `ostrel` block: an empty string removes a
// field, another string is stored as given; given constraints replace the list as given; then
// the last 10 constraints are kept; an empty block removes the `ostrel` key.
void apply_memory_update(DocumentFrontmatter& frontmatter, const DocumentMemoryUpdate& update);

} // namespace ostrel::documents

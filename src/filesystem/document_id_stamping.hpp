#pragma once

// Writing document ids into existing Markdown files. Only the front matter's YAML changes: an id
// is added as the first line of the block (or put in place of an `id` value that is no usable
// id), and every other byte of the file stays as it was: comments, layout, line breaks and the
// body. A file without a block gets a minimal one in front of its unchanged text:
//
//   ---
//   id: doc_0123456789ab
//   created: 2026-03-14T09:26:53.250+00:00
//   modified: 2026-03-14T09:26:53.250+00:00
//   ---
//   <empty line>
//   <the former text>
//
// (with "\r\n" line breaks when the file uses them). A YAML text that cannot take the edit line
// by line (a flow mapping, a multi-line id value) is written again whole from its tree: its key
// order and values stay, its comments and layout do not. Every edit is checked by reading the
// new text back before it is written.
//
// The file is replaced with atomic_write, and the replacement is abandoned when the file
// changed after it was read; nothing here logs.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "filesystem/atomic_write.hpp"
#include "util/result.hpp"

namespace ostrel {

// Fails unless the path's extension is "md", "markdown" or "txt" (ASCII case ignored), with
// "Document id helpers refuse non-markdown file: <path> (ext=\"<extension>\")." where the
// extension is lower-cased and empty when there is none.
Result<void> require_markdown_file(const std::filesystem::path& path);

// The front matter's YAML text with `id` first, or with `id`'s value replaced when the key is
// there but holds no usable id (a number, null, an empty text, a list). Text that already holds a
// usable id comes back exactly as passed. Fails with "Invalid YAML frontmatter: " + the reader's
// message, "Frontmatter is not a YAML mapping", or "Failed to serialize YAML: " + the writer's.
Result<std::string> insert_frontmatter_id(std::string_view yaml_text, std::string_view id);

// The file's id: the one it holds, or a new one written into it.
// Errors: require_markdown_file's; "Cannot read file <path>: <system message>" (also for text
// that is not UTF-8); those of insert_frontmatter_id; and those of replace_file_atomically.
Result<std::string> ensure_document_id(const std::filesystem::path& path);
struct EnsuredDocumentId {
    std::string id;
    // The file as the id's write left it (its bytes and stamp, as read_file_snapshot would give
    // them), when the id was written and nothing changed the file since; nothing otherwise.
    std::optional<FileSnapshot> written;
};

// The same with the file as the caller read it (read_file_snapshot): the file is not read again,
// and is replaced only when it is still that version. A caller that goes on with the file takes
// it as written without reading it again.
Result<EnsuredDocumentId> ensure_document_id(const std::filesystem::path& path, const FileSnapshot& read);

struct StampedDocumentId {
    std::string id;       // the id now in the file
    bool differs = false; // the file already held another id than the candidate
};

// Writes `candidate` (not validated) into a file that holds no id; a file that holds one is not
// touched and its id comes back. Errors as ensure_document_id.
Result<StampedDocumentId> write_document_id(const std::filesystem::path& path, std::string_view candidate);

// Puts `new_id` in place of the file's id (in its place among the keys), or adds it when there
// is none, e.g. when two files carry the same id. Errors as ensure_document_id.
Result<void> overwrite_document_id(const std::filesystem::path& path, std::string_view new_id);

enum class IdStamp : std::uint8_t {
    KeepUsable, // a usable id stays (the text comes back unchanged)
    Replace,    // any id is replaced
};

// The new text of a document with `id` written in as described above, or the errors of
// insert_frontmatter_id. Touches no file; the minimal block takes the current time.
Result<std::string> stamp_document_id_text(std::string_view text, std::string_view id, IdStamp mode);

// The usable id of a document text (a front-matter block found after leading white space, with a
// non-empty text under `id`), or nothing.
std::optional<std::string> document_id_in_text(std::string_view text);

} // namespace ostrel

#pragma once

// When index synchronisation calls an indexed file changed. Only the bytes count: the file's
// SHA-256 (64 lowercase hexadecimal digits, as `index_file` stores it in `file_hash`) is compared
// with the row's `file_hash`; size and modification time play no part, so a file whose bytes are
// unchanged is never reported, whatever its time stamp says.
//
// A writer that creates or rewrites a document and its row together (creating a document, for
// instance) keeps the next synchronisation quiet by storing `sync_content_hash` of the file as
// written in the row's `file_hash`.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::document_files {

// The hash synchronisation compares for the file at `path`; the empty text when the file cannot
// be read.
std::string sync_content_hash(const std::filesystem::path& path);

// True when a file whose current hash is `current_hash` is reported as changed against a row
// whose `file_hash` is `stored_hash` (absent: NULL, no row, or unreadable): the stored hash is
// absent or differs.
bool is_reported_changed(const std::optional<std::string>& stored_hash, std::string_view current_hash);

} // namespace ostrel::document_files

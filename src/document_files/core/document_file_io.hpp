#pragma once

// Reading and writing files by the path the page sends, with the file on disk as the only truth.
// Nothing here touches the database, the document index or the folder watcher. Paths are used as
// sent: not normalised, not resolved against a root, not tested for a scheme.
//
// Writes ask the write guard first and replace the file atomically (a temporary file beside it,
// flushed, renamed over it; the file's permissions kept, a link written through): a crash or a
// full disk during a save leaves the previous version whole, and a failed save is reported.
// Reads refuse the system's own files (settings, database, secrets, trust and gesture files).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "database/records/file_entry.hpp"
#include "document_files/core/parsed_document.hpp"
#include "util/result.hpp"

namespace ostrel {
class WriteGuard;
}

namespace ostrel::document_files {

inline constexpr std::string_view kOwnFileRefusal = "This file belongs to Ostrel and can't be opened as a document.";
inline constexpr std::string_view kNotTextRefusal = "This file is not a text document.";

// The whole file as text, unchanged. Refuses the system's own files with kOwnFileRefusal before
// reading; bytes that are not UTF-8 with kNotTextRefusal; other read failures with the system's
// text ("Is a directory (os error 21)"). A file the guard lets the page write is granted for the
// rest of the run (so it stays writable when its root is removed), and every file read is
// registered with the guard as opened.
Result<std::string> read_document_file(WriteGuard& guard, std::string_view path);

// Replaces the file's content with `bytes` (creating the file; its folder must exist). Fails with
// the guard's refusal (nothing touched) or the system's text of the failed step (the file is left
// as it was).
Result<void> save_document_file(const WriteGuard& guard, std::string_view path, std::string_view bytes);

// Every byte of the file. Refuses the system's own files with the guard's read refusal.
Result<std::vector<std::uint8_t>> read_binary_file(const WriteGuard& guard, std::string_view path);

// The file parsed as a document. Refuses the system's own files with the guard's read refusal;
// fails with "stream did not contain valid UTF-8" or the system's read error.
Result<ParsedDocument> parse_document_file(const WriteGuard& guard, std::string_view path);

// Fails with "Not a regular file: <file name>" for a named pipe, socket or device, whose reading
// would wait for ever or never end; anything else (a missing path, a folder) passes, and its
// read then fails with the system's own text.
Result<void> refuse_special_file(const std::filesystem::path& path);

// True when the path's metadata can be read (links followed); a folder exists too.
bool file_exists(std::string_view path);

// The path's FileEntry, or the system's error text when its metadata cannot be read.
Result<FileEntry> get_file_info(std::string_view path);

// The system's error for a path where nothing is ("No such file or directory (os error 2)"), as
// the probes answer it of the system's own files.
Error no_such_file_error();

// For each path in order, whether it names a folder (links followed); never fails.
std::vector<bool> check_paths_are_directories(const std::vector<std::string>& paths);

} // namespace ostrel::document_files

#pragma once

// One listed file as the page sees it (FileEntry), and the content hash of a file.

#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "database/records/file_entry.hpp"
#include "util/result.hpp"

namespace ostrel {

// The file's `FileEntry`, its metadata read with links followed: `path` the normalised path text,
// `name` the file name (or "unknown"), `size` in bytes, `modifiedAt` the last modification in UTC
// ("2025-03-14T09:26:53.120+00:00"), `isIndexed` false. Fails with the system's error text when
// the metadata cannot be read.
Result<FileEntry> build_file_entry(const std::filesystem::path& path);

// The same from metadata already read (links followed), for walks that have read it anyway.
FileEntry file_entry_from_metadata(const std::filesystem::path& path, const struct stat& metadata);

// The SHA-256 of the file's bytes in 64 lowercase hexadecimal digits, no prefix. Fails with the
// system's error text when the file cannot be read.
Result<std::string> hash_file(const std::filesystem::path& path);

// The path's file name, or nothing when it has none or the name is not valid UTF-8.
std::optional<std::string> file_name_text(const std::filesystem::path& path);

// file_name_text, or "unknown".
std::string entry_file_name(const std::filesystem::path& path);

} // namespace ostrel

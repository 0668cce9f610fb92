#pragma once

// The PDF or HTML form of a filled document: the page renders it and sends the bytes, which are
// written into a new file; and the two name probes the page asks while the user types a name.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "placeholders/new_file.hpp"
#include "util/result.hpp"

namespace ostrel {
class Runtime;
class WriteGuard;
} // namespace ostrel

namespace ostrel::placeholders {

inline constexpr unsigned kLastSuggestedSuffix = 999;

// In this order, the first failure ending it with nothing written: the size ("The file is too
// large to save." above 64 MiB, before every other check), the output folder, the file name, the
// kind ("Only a PDF or HTML file can be saved here." unless the lower-cased name ends in ".pdf",
// ".html" or ".htm"), the write guard; then the exclusive write on the blocking pool
// ("write_filled_output join failed: " when that task fails). Not recorded as opened.
Result<CreatedFile> write_filled_output(std::string_view directory, std::string_view filename,
                                        std::span<const std::uint8_t> contents, WriteGuard& guard, Runtime& runtime);

inline constexpr std::string_view kNameWithSeparator = "File name contains a path separator";

// Whether the trimmed name is taken in the trimmed folder (anything there counts, links
// followed; a failed lookup counts as free). False without touching the disk for a blank folder
// or name, and for a target the write guard would not let the user write (outside the workspace
// roots and the granted files and folders, or one of the system's own files). A name holding
// "/" or "\" is refused with kNameWithSeparator.
Result<bool> placeholder_target_exists(std::string_view directory, std::string_view filename, const WriteGuard& guard);

// The name as sent when folder or name is blank; kNameWithSeparator for a name holding "/" or
// "\"; the trimmed name, without touching the disk, for a target the write guard would not let
// the user write, and also when the folder does not exist or the name is free there; else the
// first free and writable of stem-2 to stem-999 (with the extension after). Fails with "Could
// not find a free filename after 1000 attempts".
Result<std::string> placeholder_suggest_unique_filename(std::string_view directory, std::string_view filename,
                                                        const WriteGuard& guard);

} // namespace ostrel::placeholders

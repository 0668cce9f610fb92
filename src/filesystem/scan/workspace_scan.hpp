#pragma once

// The two walks of a workspace folder: the Markdown scan that feeds indexing and the full listing
// that feeds the page's file tree. Both go depth-first in the order the system lists each folder
// (no sorting), descend into a subfolder as soon as they meet it, follow linked folders and files,
// and make one metadata read per entry.
//
// Linked folders: a folder is entered at most once per walk, however many links lead to it, so a
// link back to an ancestor ends the descent instead of looping, and a folder reached twice is
// not listed twice. The Markdown scan also lists a file reached under two names (a linked file
// beside its target, a hard link) once, under the first name met, so no document is indexed
// twice under two paths; the full listing shows every name.
//
// Both walks remove the stale temporary files of killed writers that they meet (the name form
// and the rules of util/temporary_files.hpp); such names begin with "." and are never listed.

#include <filesystem>
#include <vector>

#include "database/records/file_entry.hpp"
#include "util/result.hpp"

namespace ostrel {

// The files under `root` that indexing takes: extension "md", "markdown" or "txt" in any ASCII
// case. Skipped: every entry whose name begins with "."; folders named exactly "dist", "build",
// "target" or "node_modules"; the folder "bundled" of this application's own source tree (a
// folder holding "CMakeLists.txt" and "src/shell"). A root that is not an existing folder gives
// an empty list. A file whose metadata cannot be read, or that is not a regular file (a named
// pipe, a device), is left out. Fails, dropping the partial
// list, when a folder's listing cannot be opened or read, with
// "Cannot read directory \"<folder>\": <system error>".
Result<std::vector<FileEntry>> scan_markdown_files(const std::filesystem::path& root);

// Every file under `folder`, whatever its extension, for the file tree. Skipped: names beginning
// with "." other than exactly ".config", and folders named "node_modules". Never fails: a folder
// whose listing cannot be read is logged as a warning ("Cannot read directory <folder>: <error>")
// and contributes nothing; an entry or file that cannot be read is left out.
std::vector<FileEntry> scan_all_files(const std::filesystem::path& folder);

} // namespace ostrel

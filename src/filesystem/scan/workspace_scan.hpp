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

#include <sys/stat.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "database/records/file_entry.hpp"
#include "util/result.hpp"

namespace ostrel {

// Folders a walk neither lists nor enters, whatever leads to them (the system's own folders, which
// neither the page's listings nor the index take): the folder itself (by its device and inode) and
// every link to it or into it (by the canonical path the link leads to).
class LeftOutFolders {
public:
    LeftOutFolders() = default;
    // Folders that do not exist are left out of nothing.
    explicit LeftOutFolders(std::span<const std::filesystem::path> folders);

    // `path` met in a walk, with its metadata (links followed) and whether it is itself a link.
    bool leaves_out(const std::filesystem::path& path, const struct stat& info, bool is_link) const;
    bool empty() const { return m_folders.empty(); }

private:
    struct Folder {
        dev_t device;
        ino_t inode;
        std::string canonical;
    };
    std::vector<Folder> m_folders;
};

// The files under `root` that indexing takes: extension "md", "markdown" or "txt" in any ASCII
// case. Skipped: every entry whose name begins with "."; folders named exactly "dist", "build",
// "target" or "node_modules"; the folder "bundled" of this application's own source tree (a
// folder holding "CMakeLists.txt" and "src/shell"). A root that is not an existing folder gives
// an empty list. A file whose metadata cannot be read, or that is not a regular file (a named
// pipe, a device), is left out, and so is what `left_out` leaves out. Fails, dropping the partial
// list, when a folder's listing cannot be opened or read, with
// "Cannot read directory \"<folder>\": <system error>".
Result<std::vector<FileEntry>> scan_markdown_files(const std::filesystem::path& root, const LeftOutFolders& left_out = {});

// Every file under `folder`, whatever its extension, for the file tree. Skipped: names beginning
// with "." other than exactly ".config", folders named "node_modules", and what `left_out` leaves
// out. Never fails: a folder whose listing cannot be read is logged as a warning ("Cannot read
// directory <folder>: <error>") and contributes nothing; an entry or file that cannot be read is
// left out.
std::vector<FileEntry> scan_all_files(const std::filesystem::path& folder, const LeftOutFolders& left_out = {});

} // namespace ostrel

#pragma once

// The walk of one root for the text search, in the order the file system lists each folder
// (depth first, nothing sorted): names that begin with "." are skipped, links are followed except
// to a folder already on the path from the root, and folders more than kMaxSearchDepth levels
// below the root are not entered.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <sys/types.h>

#include "util/result.hpp"

namespace ostrel::search {

// A searchable file the walk found. `path` is the root's text with "/" and the names below it
// (what std::filesystem's "/" gives, built without its per-component parsing: the walk makes one
// for every file of the tree). `name_start` is where the file's own name begins in it;
// `listed_regular` is true when the folder's listing called it a regular file (not a link, not
// of unknown type).
struct FoundFile {
    std::string path;
    std::size_t name_start = 0;
    bool listed_regular = false;

    std::string_view name() const { return std::string_view(path).substr(name_start); }
};

// The extension rule on a file's name alone (see is_searchable_file).
bool is_searchable_name(std::string_view name);

// `folder` with `name` appended as std::filesystem's "/" appends it: a "/" in between unless the
// folder is empty or already ends with one.
std::string join_path(std::string_view folder, std::string_view name);

class FolderWalk {
public:
    // `on_file` is called for every searchable file and returns false to end the walk.
    explicit FolderWalk(std::function<bool(FoundFile)> on_file) : m_on_file(std::move(on_file)) {}

    // Walks `root`. Fails with the system's text when an entry of a listing cannot be read (the
    // walk ends there); a folder that cannot be listed is passed over.
    Result<void> walk(const std::string& root) { return collect(root, 0); }

private:
    struct FolderId {
        dev_t device;
        ino_t inode;
        bool operator==(const FolderId&) const = default;
    };

    Result<void> collect(const std::string& folder, std::size_t depth);
    Result<void> walk_entries(const std::string& folder, DIR* dir, std::size_t depth);

    std::function<bool(FoundFile)> m_on_file;
    std::vector<FolderId> m_path; // the folders from the root down to the one being listed
    bool m_stopped = false;
};

} // namespace ostrel::search

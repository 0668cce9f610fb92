/*
 * Lists the files or the folders of a registered workspace root. File listings are handed to the
 * shared scanner, while folders are walked recursively here, with one set of visited folders
 * passed down through the whole walk. Both listings check the root first, so an unregistered path
 * is never read.
 */
#include "document_files/moves/root_scans.hpp"

#include <set>
#include <sys/stat.h>
#include <system_error>
#include <utility>

#include "document_files/moves/moves_log.hpp"
#include "document_files/moves/registered_root.hpp"
#include "filesystem/scan/workspace_scan.hpp"
#include "util/os_error.hpp"
#include "util/text.hpp"

namespace ostrel::file_moves {

namespace {

namespace fs = std::filesystem;

using FolderIdentity = std::pair<dev_t, ino_t>;

// ".git" is skipped and ".config" is kept; "node_modules" must match exactly.
bool is_skipped_folder_name(std::string_view name)
{
    return (name.starts_with('.') && name != ".config") || name == "node_modules";
}

void walk_folders(const fs::path& folder, const std::string& relative, std::set<FolderIdentity>& entered,
                  std::vector<std::string>& out, const LeftOutFolders& left_out)
{
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    if (error) {
        moves_log()->warn("Cannot read directory \"{}\": {}", folder.string(), os_error_text(error));
        return;
    }
    for (; listing != fs::directory_iterator(); listing.increment(error)) {
        if (error)
            break;
        const fs::directory_entry& entry = *listing;
        const std::string name = entry.path().filename().native();
        if (is_skipped_folder_name(name))
            continue;
        struct stat info {};
        // Links are followed: a linked folder is a folder of the tree.
        if (::stat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            continue;
        if (left_out.leaves_out(entry.path(), info, entry.is_symlink(error)))
            continue;
        // Device and inode together identify a folder, as inode numbers repeat between file
        // systems. A second route to the same folder, such as a link back to an ancestor, is
        // neither listed nor entered.
        if (!entered.insert({info.st_dev, info.st_ino}).second)
            continue;
        // Under "notes" the entry "2024" becomes "notes/2024". This text is for the listing only;
        // the descent uses the entry's real path.
        const std::string child = relative.empty() ? display_path(name) : relative + "/" + display_path(name);
        out.push_back(child);
        walk_folders(entry.path(), child, entered, out, left_out);
    }
    // Reports a listing that broke off part way; the folders found before that stay in `out`.
    if (error)
        moves_log()->warn("Cannot read directory \"{}\": {}", folder.string(), os_error_text(error));
}

} // namespace

void collect_directories(const fs::path& base, const fs::path& folder, std::vector<std::string>& out,
                         const LeftOutFolders& left_out)
{
    // The starting folder counts as entered from the outset, so a link inside the tree that leads
    // back to it is not listed as a child.
    std::set<FolderIdentity> entered;
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0)
        entered.insert({info.st_dev, info.st_ino});
    std::string relative;
    // Starting below the base gives the walk a prefix: base "/w" and folder "/w/notes" start with
    // "notes". When they are equal it stays empty.
    if (folder != base) {
        std::error_code error;
        const fs::path below = fs::relative(folder, base, error);
        if (!error && below != ".")
            relative = display_path(below);
    }
    walk_folders(folder, relative, entered, out, left_out);
}

nlohmann::ordered_json file_entries_to_json(std::span<const FileEntry> entries)
{
    // Created as an array explicitly, so no entries give [] and not null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const FileEntry& entry : entries)
        list.push_back(to_json(entry));
    return list;
}

Result<std::vector<FileEntry>> scan_files_for_root(const OstrelConfig& config, std::string_view root_path,
                                                   const LeftOutFolders& own)
{
    OSTREL_TRY_VOID(require_registered_root(config, root_path));
    return scan_all_files(fs::path(root_path), own);
}

Result<std::vector<std::string>> scan_directories_for_root(const OstrelConfig& config, std::string_view root_path,
                                                           const LeftOutFolders& own)
{
    OSTREL_TRY_VOID(require_registered_root(config, root_path));
    std::vector<std::string> folders;
    // The root serves as both base and start, which makes the paths relative to it and leaves the
    // root itself out.
    collect_directories(fs::path(root_path), fs::path(root_path), folders, own);
    return folders;
}

} // namespace ostrel::file_moves

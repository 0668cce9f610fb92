#include "filesystem/scan/workspace_scan.hpp"

#include <cerrno>
#include <dirent.h>
#include <unordered_set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>

#include "database/gc/quoted_text.hpp"
#include "filesystem/scan/file_entry_build.hpp"
#include "filesystem/scan/scan_log.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/temporary_files.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"
#include "util/workspace_path.hpp"

namespace ostrel {

namespace {

using NodeId = std::pair<dev_t, ino_t>;

struct NodeIdHash {
    std::size_t operator()(const NodeId& id) const noexcept
    {
        return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(id.second) * 0x9E3779B97F4A7C15ull ^
                                          static_cast<std::uint64_t>(id.first));
    }
};

struct ListedEntry {
    std::filesystem::path path;
    std::string name;
};

// The entries of one folder, "." and ".." left out, in the system's order. The whole listing is
// read before any of it is visited, so a deep tree never holds more than one folder open.
Result<std::vector<ListedEntry>> list_folder(const std::filesystem::path& folder)
{
    DIR* handle = ::opendir(folder.c_str());
    if (!handle)
        return fail(os_error(errno));
    std::vector<ListedEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(handle);
        if (!entry) {
            const int error = errno;
            ::closedir(handle);
            if (error != 0)
                return fail(os_error(error));
            return entries;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        entries.push_back({folder / std::string(name), std::string(name)});
    }
}

bool is_text_name(std::string_view name) { return utf8::is_valid(name); }

// The extension after the name's last dot, when that dot does not begin the name.
std::optional<std::string_view> name_extension(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    return name.substr(dot + 1);
}

bool is_indexable_extension(std::string_view name)
{
    if (!is_text_name(name))
        return false;
    const auto extension = name_extension(name);
    if (!extension)
        return false;
    std::string lower(*extension);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower == "md" || lower == "markdown" || lower == "txt";
}

bool is_existing_folder(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_existing_file(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// This application's own source tree, whose built-in data ("bundled") is no workspace content.
bool is_application_source_folder(const std::filesystem::path& folder)
{
    return is_existing_file(folder / "CMakeLists.txt") && is_existing_folder(folder / "src" / "shell");
}

// What a walk has met so far: each folder is entered and each file listed once.
struct Visited {
    std::unordered_set<NodeId, NodeIdHash> folders;
    std::unordered_set<NodeId, NodeIdHash> files;
};

// Whether a walk leaves out the entry at `path` whose metadata (links followed) is `info`.
bool is_left_out(const LeftOutFolders& left_out, const std::filesystem::path& path, const struct stat& info)
{
    if (left_out.empty())
        return false;
    struct stat own {};
    const bool is_link = ::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    return left_out.leaves_out(path, info, is_link);
}

struct MarkdownWalk {
    Visited visited;
    std::vector<FileEntry> files;
    const LeftOutFolders& left_out;

    Result<void> scan(const std::filesystem::path& folder)
    {
        auto entries = list_folder(folder);
        if (!entries)
            return fail("Cannot read directory ", quoted_text(display_path(folder)), ": ", entries.error().message());
        std::optional<bool> source_folder; // looked up only when a "bundled" folder is met
        for (const ListedEntry& entry : *entries) {
            if (is_text_name(entry.name) && entry.name.starts_with('.')) {
                remove_if_stale_temporary(entry.path);
                continue;
            }
            struct stat info {};
            const bool readable = ::stat(entry.path.c_str(), &info) == 0;
            if (readable && is_left_out(left_out, entry.path, info))
                continue;
            if (readable && S_ISDIR(info.st_mode)) {
                if (entry.name == "dist" || entry.name == "build" || entry.name == "target" ||
                    entry.name == "node_modules")
                    continue;
                if (entry.name == "bundled") {
                    if (!source_folder)
                        source_folder = is_application_source_folder(folder);
                    if (*source_folder)
                        continue;
                }
                if (!visited.folders.insert({info.st_dev, info.st_ino}).second)
                    continue;
                OSTREL_TRY_VOID(scan(entry.path));
                continue;
            }
            if (!is_indexable_extension(entry.name))
                continue;
            // A file whose metadata cannot be read (a dangling link) is left out, and so is
            // anything that is not a regular file: reading a named pipe would wait for ever.
            if (!readable || !S_ISREG(info.st_mode) || !visited.files.insert({info.st_dev, info.st_ino}).second)
                continue;
            files.push_back(file_entry_from_metadata(entry.path, info));
        }
        return ok();
    }
};

struct FullWalk {
    Visited visited;
    std::vector<FileEntry> files;
    const LeftOutFolders& left_out;

    void scan(const std::filesystem::path& folder)
    {
        auto entries = list_folder(folder);
        if (!entries) {
            log::get(k_file_scanner_log_target)
                ->warn("Cannot read directory {}: {}", display_path(folder), entries.error().message());
            return;
        }
        for (const ListedEntry& entry : *entries) {
            struct stat info {};
            const bool readable = ::stat(entry.path.c_str(), &info) == 0;
            const bool is_folder = readable && S_ISDIR(info.st_mode);
            if (readable && is_left_out(left_out, entry.path, info))
                continue;
            if (is_text_name(entry.name)) {
                if (entry.name.starts_with('.') && entry.name != ".config") {
                    remove_if_stale_temporary(entry.path);
                    continue;
                }
                if (is_folder && entry.name == "node_modules")
                    continue;
            }
            if (is_folder) {
                if (visited.folders.insert({info.st_dev, info.st_ino}).second)
                    scan(entry.path);
                continue;
            }
            // Every name of a file is shown, hard links and linked files too: this is the
            // page's view of the folder, not a list of distinct documents.
            if (readable)
                files.push_back(file_entry_from_metadata(entry.path, info));
        }
    }
};

// Marks the starting folder as entered, so a link inside it back to it is not followed.
template <class Walk>
void enter_start(Walk& walk, const std::filesystem::path& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0)
        walk.visited.folders.insert({info.st_dev, info.st_ino});
}

} // namespace

Result<std::vector<FileEntry>> scan_markdown_files(const std::filesystem::path& root, const LeftOutFolders& left_out)
{
    if (!is_existing_folder(root))
        return std::vector<FileEntry>();
    MarkdownWalk walk{{}, {}, left_out};
    enter_start(walk, root);
    OSTREL_TRY_VOID(walk.scan(root));
    return std::move(walk.files);
}

LeftOutFolders::LeftOutFolders(std::span<const std::filesystem::path> folders)
{
    for (const std::filesystem::path& folder : folders) {
        struct stat info {};
        std::error_code error;
        const std::filesystem::path canonical = std::filesystem::canonical(folder, error);
        if (error || ::stat(canonical.c_str(), &info) != 0)
            continue;
        m_folders.push_back({info.st_dev, info.st_ino, canonical.string()});
    }
}

bool LeftOutFolders::leaves_out(const std::filesystem::path& path, const struct stat& info, bool is_link) const
{
    for (const Folder& folder : m_folders)
        if (S_ISDIR(info.st_mode) && folder.device == info.st_dev && folder.inode == info.st_ino)
            return true;
    if (!is_link)
        return false;
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error)
        return false;
    for (const Folder& folder : m_folders)
        if (path_starts_with(target.string(), folder.canonical))
            return true;
    return false;
}

std::vector<FileEntry> scan_all_files(const std::filesystem::path& folder, const LeftOutFolders& left_out)
{
    if (!is_existing_folder(folder))
        return {};
    FullWalk walk{{}, {}, left_out};
    enter_start(walk, folder);
    walk.scan(folder);
    return std::move(walk.files);
}

} // namespace ostrel

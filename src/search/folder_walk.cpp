#include "search/folder_walk.hpp"

#include <cerrno>
#include <memory>
#include <sys/stat.h>

#include "search/workspace_text_search.hpp"
#include "util/os_error.hpp"
#include "util/utf8.hpp"

namespace ostrel::search {

namespace {

struct DirClose {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool is_ascii_letter_equal(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t pos = 0; pos < a.size(); ++pos) {
        const char c = a[pos] >= 'A' && a[pos] <= 'Z' ? static_cast<char>(a[pos] - 'A' + 'a') : a[pos];
        if (c != b[pos])
            return false;
    }
    return true;
}

// The listing's type when it is certain; links and unknown types are looked up, following links.
bool is_folder(int dir_fd, const dirent& entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat info {};
    return ::fstatat(dir_fd, entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

bool is_searchable_name(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false;
    const std::string_view extension = name.substr(dot + 1);
    return is_ascii_letter_equal(extension, "md") || is_ascii_letter_equal(extension, "markdown") ||
           is_ascii_letter_equal(extension, "txt");
}

std::string join_path(std::string_view folder, std::string_view name)
{
    std::string joined;
    joined.reserve(folder.size() + 1 + name.size());
    joined.append(folder);
    if (!folder.empty() && folder.back() != '/')
        joined.push_back('/');
    joined.append(name);
    return joined;
}

Result<void> FolderWalk::collect(const std::string& folder, std::size_t depth)
{
    if (depth > kMaxSearchDepth || m_stopped)
        return ok();
    // Opening it tells whether it is a folder (a file or a pipe fails to open as one, without
    // waiting), and the open folder gives the identity to test for a loop.
    std::unique_ptr<DIR, DirClose> dir(::opendir(folder.c_str()));
    if (!dir)
        return ok();
    struct stat info {};
    if (::fstat(dirfd(dir.get()), &info) != 0 || !S_ISDIR(info.st_mode))
        return ok();
    const FolderId id{info.st_dev, info.st_ino};
    for (const FolderId& open : m_path)
        if (open == id)
            return ok(); // a link back to a folder being walked: entering it would loop
    m_path.push_back(id);
    auto walked = walk_entries(folder, dir.get(), depth);
    m_path.pop_back();
    return walked;
}

Result<void> FolderWalk::walk_entries(const std::string& folder, DIR* dir, std::size_t depth)
{
    while (!m_stopped) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                return fail(os_error(errno));
            return ok();
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (name.front() == '.' && utf8::is_valid(name))
            continue;
        if (is_folder(dirfd(dir), *entry)) {
            OSTREL_TRY_VOID(collect(join_path(folder, name), depth + 1));
            continue;
        }
        if (!is_searchable_name(name))
            continue;
        FoundFile file{join_path(folder, name), 0, entry->d_type == DT_REG};
        file.name_start = file.path.size() - name.size();
        if (!m_on_file(std::move(file)))
            m_stopped = true;
    }
    return ok();
}

} // namespace ostrel::search

/*
 * Creates a folder below a configured root, touching the disk only after the root, the text of the
 * relative path and the write guard have each accepted the request. The text test runs before the
 * two paths are joined, because an absolute right-hand side would replace the root in the join.
 */
#include <system_error>

#include "document_files/moves/file_moves.hpp"
#include "document_files/moves/registered_root.hpp"
#include "util/os_error.hpp"
#include "util/white_space.hpp"

namespace ostrel::file_moves {

namespace {

namespace fs = std::filesystem;

// A folder path below a root: plain names only. A leading "/" (an absolute path), a first
// component ".", or ".." anywhere is refused; a later "." and doubled separators are harmless.
bool is_plain_relative_folder(std::string_view text)
{
    // Trimming serves only the blank test; spaces around a real name stay part of it.
    if (trim_white_space(text).empty() || text.starts_with('/'))
        return false;
    bool first = true;
    bool any_name = false;
    std::size_t pos = 0;
    // With "a/./b/" the parts are "a", ".", "b" and an empty one at pos == size, so the path
    // passes; pos then exceeds the size and ends the loop.
    while (pos <= text.size()) {
        std::size_t end = text.find('/', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view part = text.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty())
            continue;
        if (part == ".." || (first && part == "."))
            return false;
        first = false;
        any_name = any_name || part != ".";
    }
    return any_name;
}

} // namespace

Result<std::string> create_folder(const OstrelConfig& config, WriteGuard& guard, std::string_view root_path,
                                  std::string_view relative_path)
{
    OSTREL_TRY_VOID(require_registered_root(config, root_path));
    if (!is_plain_relative_folder(relative_path))
        return fail(kInvalidFolderPath);
    const fs::path target = fs::path(root_path) / fs::path(relative_path);
    OSTREL_TRY_VOID(guard.check_write_allowed(target));
    std::error_code error;
    fs::create_directories(target, error);
    if (error)
        return fail(os_error(error));
    return std::string(relative_path);
}

} // namespace ostrel::file_moves

#include "util/workspace_path.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <system_error>

#include "util/os_error.hpp"
#include "util/utf8.hpp"

namespace ostrel {

namespace {

constexpr std::string_view kVerbatimUnc = "\\\\?\\UNC\\";
constexpr std::string_view kVerbatim = "\\\\?\\";
constexpr std::string_view kRootComponent = "/";

bool is_ascii_case_equal(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t pos = 0; pos < a.size(); ++pos) {
        char x = a[pos];
        char y = b[pos];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The text of `components` joined by "/", the root component written once.
std::string join_components(std::span<const std::string_view> components)
{
    std::string out;
    for (std::string_view component : components) {
        if (component == kRootComponent) {
            out += '/';
            continue;
        }
        if (!out.empty() && out.back() != '/')
            out += '/';
        out += component;
    }
    return out;
}

// The components of `path` after those of `prefix`, or nothing when `prefix` does not begin it.
std::optional<std::vector<std::string_view>> strip_prefix(std::string_view path, std::string_view prefix)
{
    std::vector<std::string_view> path_parts = path_components(path);
    const std::vector<std::string_view> prefix_parts = path_components(prefix);
    if (prefix_parts.empty() || prefix_parts.size() > path_parts.size())
        return std::nullopt;
    for (std::size_t part_idx = 0; part_idx < prefix_parts.size(); ++part_idx)
        if (path_parts[part_idx] != prefix_parts[part_idx])
            return std::nullopt;
    path_parts.erase(path_parts.begin(), path_parts.begin() + static_cast<std::ptrdiff_t>(prefix_parts.size()));
    return path_parts;
}

} // namespace

std::string path_text(const std::filesystem::path& path) { return utf8::to_valid_lossy(path.native()); }

std::string normalize_path_string(std::string_view text)
{
    if (text.size() >= kVerbatimUnc.size() && text.starts_with(kVerbatimUnc))
        return std::string("\\\\") + std::string(text.substr(kVerbatimUnc.size()));
    if (text.size() >= kVerbatim.size() && text.starts_with(kVerbatim))
        return std::string(text.substr(kVerbatim.size()));
    return std::string(text);
}

std::vector<std::string_view> path_components(std::string_view text)
{
    std::vector<std::string_view> components;
    std::size_t pos = 0;
    if (!text.empty() && text[0] == '/') {
        components.push_back(kRootComponent);
        while (pos < text.size() && text[pos] == '/')
            ++pos;
    }
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find('/', pos), text.size());
        const std::string_view component = text.substr(pos, end - pos);
        if (!component.empty() && component != ".")
            components.push_back(component);
        pos = end;
        while (pos < text.size() && text[pos] == '/')
            ++pos;
    }
    return components;
}

bool path_starts_with(std::string_view path, std::string_view prefix) { return strip_prefix(path, prefix).has_value(); }

bool paths_equal(std::string_view a, std::string_view b) { return normalize_path_string(a) == normalize_path_string(b); }

namespace {

// The path the kernel reached when it opened `path`: the file is opened without being read
// (O_PATH), and its descriptor's entry in /proc names it, links, "." and ".." resolved. That is
// three system calls, where resolving it component by component reads every component's link
// again (a dozen or more calls for a note a few folders deep). Each call asks the kernel anew, so
// nothing goes stale when another process renames or replaces a folder on the way. Nothing when
// the path cannot be opened, or when /proc does not give an absolute path for it (not mounted, a
// file outside this process's root, a file deleted meanwhile): the caller then resolves it as
// before, with the same errors.
//
// Sets `missing` to the error when the system says no such path exists (a name is missing, or
// stands below a file), so that no second way of resolving it is tried: every other way would
// walk the same names and fail the same.
std::optional<std::filesystem::path> opened_path(const std::filesystem::path& path, int& missing)
{
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.empty())
        return std::nullopt;
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            missing = errno;
        return std::nullopt;
    }
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::array<char, 4097> buffer{};
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    ::close(fd);
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size() || buffer[0] != '/')
        return std::nullopt;
    std::string resolved(buffer.data(), static_cast<std::size_t>(length));
    if (resolved.ends_with(kDeleted))
        return std::nullopt;
    return std::filesystem::path(std::move(resolved));
}

} // namespace

Result<std::filesystem::path> canonicalize_path(const std::filesystem::path& path)
{
    int missing = 0;
    if (auto opened = opened_path(path, missing))
        return std::move(*opened);
    if (missing != 0)
        return fail(os_error(missing));
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(path, error);
    if (error)
        return fail(os_error(error));
    return canonical;
}

std::optional<std::filesystem::path> resolve_guard_path(const std::filesystem::path& path)
{
    if (auto canonical = canonicalize_path(path))
        return std::move(*canonical);
    return resolve_missing_guard_path(path);
}

std::optional<std::filesystem::path> resolve_missing_guard_path(const std::filesystem::path& path)
{
    const std::string& native = path.native();
    std::vector<std::string_view> components = path_components(native);
    for (std::string_view component : components)
        if (component == "..")
            return std::nullopt;

    // Walk upwards until an ancestor exists, remembering the names below it.
    std::vector<std::string_view> missing;
    while (!components.empty() && components.back() != kRootComponent) {
        missing.push_back(components.back());
        components.pop_back();
        if (components.empty())
            return std::nullopt;
        auto ancestor = canonicalize_path(join_components(components));
        if (!ancestor)
            continue;
        std::string joined = ancestor->native();
        for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
            if (joined.empty() || joined.back() != '/')
                joined += '/';
            joined += *name;
        }
        return std::filesystem::path(std::move(joined));
    }
    return std::nullopt;
}

std::optional<std::size_t> find_root_index(std::string_view path, std::span<const std::string_view> roots)
{
    const std::string normalized_path = normalize_path_string(path);
    std::optional<std::size_t> best;
    for (std::size_t root_idx = 0; root_idx < roots.size(); ++root_idx) {
        if (!path_starts_with(normalized_path, normalize_path_string(roots[root_idx])))
            continue;
        if (!best || roots[root_idx].size() >= roots[*best].size())
            best = root_idx;
    }
    return best;
}

std::optional<std::string> find_root_for_path(std::string_view path, std::span<const std::string> roots)
{
    std::vector<std::string_view> views(roots.begin(), roots.end());
    auto index = find_root_index(path, views);
    if (!index)
        return std::nullopt;
    return roots[*index];
}

std::optional<std::string> relative_folder_in_root(std::string_view path, std::span<const std::string> roots)
{
    auto root = find_root_for_path(path, roots);
    if (!root)
        return std::nullopt;
    auto rest = strip_prefix(path, *root);
    if (!rest || rest->empty())
        return std::nullopt;
    rest->pop_back();
    return normalize_path_string(join_components(*rest));
}

std::string display_file_name(std::string_view path)
{
    const std::vector<std::string_view> components = path_components(path);
    if (components.empty() || components.back() == kRootComponent || components.back() == "..")
        return normalize_path_string(path);
    return std::string(components.back());
}

constexpr std::string_view kPlaybookSuffix = ".playbook.md";

bool is_playbook_file_name(std::string_view file_name)
{
    return file_name.size() > kPlaybookSuffix.size()
        && is_ascii_case_equal(file_name.substr(file_name.size() - kPlaybookSuffix.size()), kPlaybookSuffix);
}

bool is_playbook_file(std::string_view path)
{
    const std::size_t separator = path.find_last_of("/\\");
    return is_playbook_file_name(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

FileNameParts split_file_extension(std::string_view file_name)
{
    if (is_playbook_file_name(file_name)) {
        return {file_name.substr(0, file_name.size() - kPlaybookSuffix.size()),
                file_name.substr(file_name.size() - kPlaybookSuffix.size() + 1)};
    }
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {file_name, std::nullopt};
    return {file_name.substr(0, dot), file_name.substr(dot + 1)};
}

FolderLikePattern build_folder_like_pattern(std::string_view folder)
{
    std::string trimmed = normalize_path_string(folder);
    if (trimmed.size() > 1) {
        while (!trimmed.empty() && trimmed.back() == '/')
            trimmed.pop_back();
    }
    std::string pattern;
    pattern.reserve(trimmed.size() + 2);
    for (char c : trimmed) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    std::string prefix = trimmed;
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    if (pattern.empty() || pattern.back() != '/')
        pattern += '/';
    pattern += '%';
    return {std::move(trimmed), std::move(pattern), std::move(prefix)};
}

} // namespace ostrel

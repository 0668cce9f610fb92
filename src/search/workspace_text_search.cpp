#include "search/workspace_text_search.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <utility>

#include "filesystem/file_read.hpp"
#include "filesystem/frontmatter_block.hpp"
#include "search/line_match.hpp"
#include "util/os_error.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace ostrel::search {

namespace {

namespace fs = std::filesystem;

using Hits = std::vector<WorkspaceSearchHit>;

struct DirClose {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId&) const = default;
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

// Lines split at LF, a CR before the LF dropped; a final LF makes no empty last line.
std::vector<std::string_view> split_lines(std::string_view body)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? body.size() : end + 1;
        if (end == std::string_view::npos)
            end = body.size();
        std::string_view line = body.substr(start, end - start);
        if (next != end && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = next;
    }
    return lines;
}

void search_text_lines(std::string_view text, const std::string& file_path, const std::string& file_name,
                       const LineMatcher& matcher, std::uint64_t limit, Hits& hits)
{
    const std::vector<std::string_view> lines = split_lines(body_with_offset(text).body);
    for (std::size_t line_idx = 0; line_idx < lines.size(); ++line_idx) {
        if (hits.size() >= limit)
            return;
        if (!matcher.matches(lines[line_idx]))
            continue;
        WorkspaceSearchHit hit;
        hit.file_path = file_path;
        hit.file_name = file_name;
        hit.line_number = line_idx + 1;
        hit.line_content = std::string(lines[line_idx]);
        if (line_idx > 0)
            hit.context_before = std::string(lines[line_idx - 1]);
        if (line_idx + 1 < lines.size())
            hit.context_after = std::string(lines[line_idx + 1]);
        hits.push_back(std::move(hit));
    }
}

std::string file_name_text(const fs::path& path)
{
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == ".." || !utf8::is_valid(name))
        return "unknown";
    return name;
}

void search_file_hits(const fs::path& path, const LineMatcher& matcher, std::uint64_t limit, Hits& hits)
{
    auto text = read_regular_file_up_to(path, kMaxSearchFileBytes);
    if (!text || !utf8::is_valid(*text))
        return;
    search_text_lines(*text, display_path(path), file_name_text(path), matcher, limit, hits);
}

class FolderWalk {
public:
    FolderWalk(const LineMatcher& matcher, std::uint64_t limit, Hits& hits)
        : m_matcher(matcher), m_limit(limit), m_hits(hits)
    {
    }

    Result<void> collect(const fs::path& folder, std::size_t depth)
    {
        if (depth > kMaxSearchDepth)
            return ok();
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return ok();
        const FolderId id{info.st_dev, info.st_ino};
        for (const FolderId& open : m_path)
            if (open == id)
                return ok(); // a link back to a folder being walked: entering it would loop
        std::unique_ptr<DIR, DirClose> dir(::opendir(folder.c_str()));
        if (!dir)
            return ok();
        m_path.push_back(id);
        auto walked = walk_entries(folder, dir.get(), depth);
        m_path.pop_back();
        return walked;
    }

private:
    Result<void> walk_entries(const fs::path& folder, DIR* dir, std::size_t depth)
    {
        for (;;) {
            if (m_hits.size() >= m_limit)
                return ok();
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
            const fs::path child = folder / std::string(name);
            if (is_folder(dirfd(dir), *entry)) {
                OSTREL_TRY_VOID(collect(child, depth + 1));
                continue;
            }
            if (is_searchable_file(child))
                search_file_hits(child, m_matcher, m_limit, m_hits);
        }
    }

    // The listing's type when it is certain; links and unknown types are looked up, following links.
    static bool is_folder(int dir_fd, const dirent& entry)
    {
        if (entry.d_type == DT_DIR)
            return true;
        if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
            return false;
        struct stat info {};
        return ::fstatat(dir_fd, entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
    }

    const LineMatcher& m_matcher;
    std::uint64_t m_limit;
    Hits& m_hits;
    std::vector<FolderId> m_path; // the folders from the root down to the one being listed
};

} // namespace

nlohmann::ordered_json to_json(const WorkspaceSearchHit& hit)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["filePath"] = hit.file_path;
    out["fileName"] = hit.file_name;
    out["lineNumber"] = hit.line_number;
    out["lineContent"] = hit.line_content;
    out["contextBefore"] = hit.context_before;
    out["contextAfter"] = hit.context_after;
    out["score"] = hit.score;
    return out;
}

nlohmann::ordered_json to_json(const std::vector<WorkspaceSearchHit>& hits)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const WorkspaceSearchHit& hit : hits)
        out.push_back(to_json(hit));
    return out;
}

bool is_searchable_file(const fs::path& path)
{
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    return is_ascii_letter_equal(extension, "md") || is_ascii_letter_equal(extension, "markdown") ||
           is_ascii_letter_equal(extension, "txt");
}

Result<std::vector<WorkspaceSearchHit>> search_workspace_text(const std::vector<fs::path>& roots,
                                                              std::string_view query, std::uint64_t limit)
{
    if (roots.empty() || limit == 0)
        return Hits{};
    const LineMatcher matcher(lowercase_text(query));
    std::vector<Hits> per_root(roots.size());
    for (std::size_t root_idx = 0; root_idx < roots.size(); ++root_idx)
        OSTREL_TRY_VOID(FolderWalk(matcher, limit, per_root[root_idx]).collect(roots[root_idx], 0));

    std::vector<std::size_t> quotas(roots.size(), 0);
    std::uint64_t slots = limit;
    for (bool raised = true; slots > 0 && raised;) {
        raised = false;
        for (std::size_t root_idx = 0; root_idx < roots.size() && slots > 0; ++root_idx) {
            if (quotas[root_idx] < per_root[root_idx].size()) {
                ++quotas[root_idx];
                --slots;
                raised = true;
            }
        }
    }
    Hits shared;
    for (std::size_t root_idx = 0; root_idx < roots.size(); ++root_idx)
        for (std::size_t hit_idx = 0; hit_idx < quotas[root_idx]; ++hit_idx)
            shared.push_back(std::move(per_root[root_idx][hit_idx]));
    return shared;
}

std::vector<WorkspaceSearchHit> search_file_text(const fs::path& path, std::string_view query, std::uint64_t limit)
{
    Hits hits;
    if (limit == 0 || !is_searchable_file(path))
        return hits;
    search_file_hits(path, LineMatcher(lowercase_text(query)), limit, hits);
    return hits;
}

std::vector<WorkspaceSearchHit> search_file_lines(std::string_view text, std::string_view label,
                                                  std::string_view query, std::uint64_t limit)
{
    Hits hits;
    if (limit == 0)
        return hits;
    const std::string name(label);
    search_text_lines(text, name, name, LineMatcher(lowercase_text(query)), limit, hits);
    return hits;
}

} // namespace ostrel::search

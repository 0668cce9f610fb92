#include "search/workspace_text_search.hpp"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "filesystem/file_read.hpp"
#include "filesystem/frontmatter_block.hpp"
#include "search/line_match.hpp"
#include "util/os_error.hpp"
#include "util/text.hpp"
#include "util/unique_fd.hpp"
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

WorkspaceSearchHit make_hit(const std::string& file_path, const std::string& file_name, std::size_t line_idx,
                            std::string_view line, std::string_view before, std::string_view after)
{
    WorkspaceSearchHit hit;
    hit.file_path = file_path;
    hit.file_name = file_name;
    hit.line_number = line_idx + 1;
    hit.line_content = std::string(line);
    hit.context_before = std::string(before);
    hit.context_after = std::string(after);
    return hit;
}

// The search as the rule states it: all lines collected, each tested on its own.
void search_each_line(std::string_view body, const std::string& file_path, const std::string& file_name,
                      const LineMatcher& matcher, std::uint64_t limit, Hits& hits)
{
    const std::vector<std::string_view> lines = split_lines(body);
    for (std::size_t line_idx = 0; line_idx < lines.size(); ++line_idx) {
        if (hits.size() >= limit)
            return;
        if (!matcher.matches(lines[line_idx]))
            continue;
        hits.push_back(make_hit(file_path, file_name, line_idx, lines[line_idx],
                                line_idx > 0 ? lines[line_idx - 1] : std::string_view(),
                                line_idx + 1 < lines.size() ? lines[line_idx + 1] : std::string_view()));
    }
}

// One line of a body: [start, end) without its terminator, and where the next line starts (the
// body's length when there is none: a final LF makes no empty last line).
struct LineSpan {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t next = 0;
};

LineSpan line_at(std::string_view body, std::size_t start)
{
    const std::size_t newline = body.find('\n', start);
    if (newline == std::string_view::npos)
        return {start, body.size(), body.size()};
    const std::size_t end = newline > start && body[newline - 1] == '\r' ? newline - 1 : newline;
    return {start, end, newline + 1};
}

// The same result without testing every line: the whole body is lower-cased once (byte for byte
// when it is ASCII, else through ICU) and searched for the query, and only the lines where it
// occurs are cut out. Lower-casing keeps the line ends and never looks across one, so line k of
// the lowered body is line k of the body lower-cased. Needs a query without line ends.
void search_whole_body(std::string_view body, const std::string& file_path, const std::string& file_name,
                       const LineMatcher& matcher, std::uint64_t limit, Hits& hits)
{
    const std::string_view query = matcher.query();
    const bool ascii = is_ascii_text(body);
    if (ascii && !matcher.query_is_ascii())
        return; // an ASCII line lower-cases byte by byte, so it cannot hold other bytes
    thread_local std::string lowered_buffer;
    const std::string_view lowered = lowercase_text_view(body, lowered_buffer);

    // The line being looked at, in both texts (the same offsets when the body is ASCII).
    std::size_t line_idx = 0;
    LineSpan low = line_at(lowered, 0);
    LineSpan original = line_at(body, 0);
    std::size_t previous_start = 0, previous_end = 0;
    const auto next_line = [&] {
        previous_start = original.start;
        previous_end = original.end;
        low = line_at(lowered, low.next);
        original = line_at(body, original.next);
        ++line_idx;
    };
    for (std::size_t from = 0; hits.size() < limit && from < lowered.size();) {
        // glibc's memmem is a two-way search with vector compares: no per-line work at all.
        const void* hit = ::memmem(lowered.data() + from, lowered.size() - from, query.data(), query.size());
        if (!hit)
            return;
        const auto found = static_cast<std::size_t>(static_cast<const char*>(hit) - lowered.data());
        while (low.next <= found && low.next < lowered.size())
            next_line();
        if (found + query.size() > low.end) {
            from = found + 1; // reaches into the line's CR: not within the line
            continue;
        }
        const std::string_view before =
            line_idx > 0 ? body.substr(previous_start, previous_end - previous_start) : std::string_view();
        std::string_view after;
        if (original.next < body.size()) {
            const LineSpan following = line_at(body, original.next);
            after = body.substr(following.start, following.end - following.start);
        }
        hits.push_back(make_hit(file_path, file_name, line_idx, body.substr(original.start, original.end - original.start),
                                before, after));
        if (low.next >= lowered.size())
            return;
        from = low.next;
        next_line();
    }
}

void search_text_lines(std::string_view text, const std::string& file_path, const std::string& file_name,
                       const LineMatcher& matcher, std::uint64_t limit, Hits& hits)
{
    const std::string_view body = body_with_offset(text).body;
    if (hits.size() >= limit)
        return;
    if (matcher.query().empty() || matcher.query().find_first_of("\r\n") != std::string::npos)
        search_each_line(body, file_path, file_name, matcher, limit, hits);
    else
        search_whole_body(body, file_path, file_name, matcher, limit, hits);
}

std::string file_name_text(const fs::path& path)
{
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == ".." || !utf8::is_valid(name))
        return "unknown";
    return name;
}

// The content of the regular file at `path` when it is at most kMaxSearchFileBytes long, read into
// `buffer` (which only grows, so a reader reuses it file after file without clearing it); nothing
// for anything else. Only regular files are opened, and never more than the limit plus one byte
// is read: a pipe or a device under a note's name neither blocks nor streams without end.
std::optional<std::string_view> read_searchable_file(const fs::path& path, std::string& buffer)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > kMaxSearchFileBytes)
        return std::nullopt;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const std::size_t bound = kMaxSearchFileBytes + 1;
    std::size_t length = 0;
    for (;;) {
        if (buffer.size() < std::min(bound, length + 65536))
            buffer.resize(std::min(bound, std::max<std::size_t>(length + 65536, static_cast<std::size_t>(info.st_size) + 1)));
        const ssize_t got = ::read(fd.get(), buffer.data() + length, buffer.size() - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        length += static_cast<std::size_t>(got);
        if (length > kMaxSearchFileBytes)
            return std::nullopt;
    }
    return std::string_view(buffer.data(), length);
}

void search_file_hits(const fs::path& path, const LineMatcher& matcher, std::uint64_t limit, Hits& hits)
{
    thread_local std::string buffer;
    const std::optional<std::string_view> text = read_searchable_file(path, buffer);
    if (!text || (!is_ascii_text(*text) && !utf8::is_valid(*text)))
        return;
    search_text_lines(*text, display_path(path), file_name_text(path), matcher, limit, hits);
}

// The walk of one root in the order of the listings: `on_file` is called for every searchable file
// and returns false to end the walk.
class FolderWalk {
public:
    explicit FolderWalk(std::function<bool(const fs::path&)> on_file) : m_on_file(std::move(on_file)) {}

    Result<void> collect(const fs::path& folder, std::size_t depth)
    {
        if (depth > kMaxSearchDepth || m_stopped)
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
            const fs::path child = folder / std::string(name);
            if (is_folder(dirfd(dir), *entry)) {
                OSTREL_TRY_VOID(collect(child, depth + 1));
                continue;
            }
            if (is_searchable_file(child) && !m_on_file(child))
                m_stopped = true;
        }
        return ok();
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

    std::function<bool(const fs::path&)> m_on_file;
    std::vector<FolderId> m_path; // the folders from the root down to the one being listed
    bool m_stopped = false;
};

// The search of one root with the files read ahead, and the result exactly that of reading them
// one after another in the walk's order.
//
// One thread walks the root and queues the searchable files in walk order, at most kWindow ahead
// of the caller; kReaders threads each take the next queued file, read and search it (collecting
// up to `limit` hits of its own); the caller takes the files' hits in queue order and stops at the
// limit, which also stops the walk and the readers. A listing error ends the walk at its place in
// the order: it fails the search only when the caller reaches that place, as the walk one file
// after another would have.
class ReadAheadSearch {
public:
    ReadAheadSearch(const LineMatcher& matcher, std::uint64_t limit) : m_matcher(matcher), m_limit(limit) {}

    Result<Hits> run(const fs::path& root)
    {
        std::thread walker([&] {
            auto walked = FolderWalk([&](const fs::path& file) { return queue_file(file); }).collect(root, 0);
            std::lock_guard lock(m_mutex);
            m_walk_done = true;
            if (!walked)
                m_walk_error = walked.error();
            m_changed.notify_all();
        });
        std::vector<std::thread> readers;
        for (int reader = 0; reader < kReaders; ++reader)
            readers.emplace_back([&] { read_files(); });

        Hits hits;
        bool reached_end = false;
        for (std::size_t file_idx = 0;; ++file_idx) {
            Hits file_hits;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] {
                    return (file_idx < m_queued && m_slots.front().done) || (m_walk_done && file_idx == m_queued);
                });
                if (file_idx == m_queued) {
                    reached_end = true;
                    break;
                }
                file_hits = std::move(m_slots.front().hits);
                m_slots.pop_front();
                m_changed.notify_all();
            }
            for (WorkspaceSearchHit& hit : file_hits) {
                if (hits.size() >= m_limit)
                    break;
                hits.push_back(std::move(hit));
            }
            if (hits.size() >= m_limit)
                break;
        }
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_changed.notify_all();
        }
        walker.join();
        for (std::thread& reader : readers)
            reader.join();
        if (reached_end && m_walk_error)
            return fail(*m_walk_error);
        return hits;
    }

private:
    static constexpr int kReaders = 3;
    static constexpr std::size_t kWindow = 64;

    struct Slot {
        fs::path path;
        Hits hits;
        bool claimed = false;
        bool done = false;
    };

    bool queue_file(const fs::path& file)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stop || m_slots.size() < kWindow; });
        if (m_stop)
            return false;
        m_slots.push_back(Slot{file, {}, false, false});
        ++m_queued;
        m_changed.notify_all();
        return true;
    }

    void read_files()
    {
        for (;;) {
            Slot* slot = nullptr;
            fs::path path;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || next_unclaimed() || m_walk_done; });
                slot = m_stop ? nullptr : next_unclaimed();
                if (!slot)
                    return;
                slot->claimed = true;
                path = slot->path;
            }
            Hits hits;
            search_file_hits(path, m_matcher, m_limit, hits);
            std::lock_guard lock(m_mutex);
            // Only the caller removes slots, and only done ones, so this one is still queued.
            slot->hits = std::move(hits);
            slot->done = true;
            m_changed.notify_all();
        }
    }

    Slot* next_unclaimed()
    {
        for (Slot& slot : m_slots)
            if (!slot.claimed)
                return &slot;
        return nullptr;
    }

    const LineMatcher& m_matcher;
    std::uint64_t m_limit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Slot> m_slots; // queued files not yet taken by the caller, in walk order
    std::size_t m_queued = 0; // files queued since the start
    bool m_walk_done = false;
    bool m_stop = false;
    std::optional<Error> m_walk_error;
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
        per_root[root_idx] = OSTREL_TRY(ReadAheadSearch(matcher, limit).run(roots[root_idx]));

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

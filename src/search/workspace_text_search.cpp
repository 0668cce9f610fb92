#include "search/workspace_text_search.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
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

// The lower-cased form of an ASCII body, made a block at a time into a buffer small enough to stay
// in the cache while it is searched; offsets in it are offsets in the body. Blocks overlap by one
// byte less than the query, so an occurrence across two blocks is found in the second.
class LoweredAsciiBlocks {
public:
    LoweredAsciiBlocks(std::string_view body, std::string_view query, std::string& buffer)
        : m_body(body), m_query(query), m_buffer(buffer)
    {
    }

    // The first offset at or after `from` where the lower-cased body holds the (non-empty) query.
    std::optional<std::size_t> find(std::size_t from)
    {
        for (;;) {
            if (from + m_query.size() > m_body.size())
                return std::nullopt;
            if (!m_loaded || from < m_start || from + m_query.size() > m_start + m_length)
                load(from);
            const char* base = m_buffer.data() + (from - m_start);
            const std::size_t left = m_length - (from - m_start);
            // glibc's memmem is a two-way search with vector compares: no per-line work at all.
            if (const void* hit = ::memmem(base, left, m_query.data(), m_query.size()))
                return from + static_cast<std::size_t>(static_cast<const char*>(hit) - base);
            if (m_start + m_length == m_body.size())
                return std::nullopt;
            from = m_start + m_length - (m_query.size() - 1);
        }
    }

private:
    static constexpr std::size_t kBlock = 64 * 1024;

    void load(std::size_t start)
    {
        m_start = start;
        m_length = std::min(m_body.size() - start, kBlock + m_query.size() - 1);
        if (m_buffer.size() < m_length)
            m_buffer.resize(m_length);
        lowercase_ascii_into(m_body.substr(m_start, m_length), m_buffer.data());
        m_loaded = true;
    }

    std::string_view m_body;
    std::string_view m_query;
    std::string& m_buffer;
    std::size_t m_start = 0;
    std::size_t m_length = 0;
    bool m_loaded = false;
};

// The same result without testing every line: the lower-cased body is searched for the query, and
// only the lines where it occurs are cut out. An ASCII body is lowered block by block as the
// search goes (see above); any other body is lowered whole through ICU first. Lower-casing keeps
// the line ends and never looks across one, so line k of the lowered body is line k of the body
// lower-cased. Needs a non-empty query without line ends.
void search_whole_body(std::string_view body, const std::string& file_path, const std::string& file_name,
                       const LineMatcher& matcher, std::uint64_t limit, Hits& hits)
{
    const std::string_view query = matcher.query();
    const bool ascii = is_ascii_text(body);
    if (ascii && !matcher.query_is_ascii())
        return; // an ASCII line lower-cases byte by byte, so it cannot hold other bytes
    thread_local std::string lowered_buffer;
    const std::string_view lowered = ascii ? body : lowercase_text_view(body, lowered_buffer);
    LoweredAsciiBlocks blocks(body, query, lowered_buffer);
    const auto find = [&](std::size_t from) -> std::optional<std::size_t> {
        if (ascii)
            return blocks.find(from);
        const void* hit = ::memmem(lowered.data() + from, lowered.size() - from, query.data(), query.size());
        if (!hit)
            return std::nullopt;
        return static_cast<std::size_t>(static_cast<const char*>(hit) - lowered.data());
    };

    // The line being looked at, in both texts (the same offsets when the body is ASCII, where
    // `lowered` is the body itself: only its line ends are read).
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
        const std::optional<std::size_t> found = find(from);
        if (!found)
            return;
        while (low.next <= *found && low.next < lowered.size())
            next_line();
        if (*found + query.size() > low.end) {
            from = *found + 1; // reaches into the line's CR: not within the line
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

// The search of one root with the files read in parallel, and the result exactly that of reading
// them one after another in the walk's order.
//
// One thread walks the root and hands the searchable files over in batches, in walk order, at
// most kWindow batches ahead of the caller; reader threads each claim the next batch, then read and
// search its files (collecting up to `limit` hits per file); the caller takes the batches' hits in
// order and stops at the limit, which also stops the walk and the readers. Handing over whole
// batches keeps the locking and the wake-ups to a few per batch: per file, they cost more than
// reading a small note from the page cache. A listing error ends the walk at its place in the
// order: it fails the search only when the caller reaches that place, as the walk one file after
// another would have.
class ParallelSearch {
public:
    ParallelSearch(const LineMatcher& matcher, std::uint64_t limit) : m_matcher(matcher), m_limit(limit) {}

    Result<Hits> run(const fs::path& root)
    {
        std::thread walker([&] { walk(root); });
        std::vector<std::thread> readers;
        for (unsigned reader = 0; reader < reader_count(); ++reader)
            readers.emplace_back([&] { read_batches(); });

        Hits hits;
        bool reached_end = false;
        for (std::size_t batch_idx = 0; hits.size() < m_limit; ++batch_idx) {
            Batch* batch = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_batch_done.wait(lock, [&] {
                    return (batch_idx < m_batches.size() && m_batches[batch_idx]->done) ||
                           (m_walk_done && batch_idx == m_batches.size());
                });
                if (batch_idx == m_batches.size()) {
                    reached_end = true;
                    break;
                }
                batch = m_batches[batch_idx].get();
                m_taken = batch_idx + 1;
            }
            m_space.notify_one();
            // A done batch is no longer touched by its reader.
            std::size_t found = 0;
            for (const Hits& file_hits : batch->hits)
                found += file_hits.size();
            const std::size_t needed = hits.size() + std::min<std::uint64_t>(found, m_limit - hits.size());
            if (needed > hits.capacity())
                hits.reserve(std::max(needed, 2 * hits.capacity())); // still growing geometrically
            for (Hits& file_hits : batch->hits)
                for (WorkspaceSearchHit& hit : file_hits) {
                    if (hits.size() >= m_limit)
                        break;
                    hits.push_back(std::move(hit));
                }
            *batch = Batch{};
        }
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_work.notify_all();
        m_space.notify_all();
        walker.join();
        for (std::thread& reader : readers)
            reader.join();
        if (reached_end && m_walk_error)
            return fail(*m_walk_error);
        return hits;
    }

private:
    static constexpr std::size_t kBatchFiles = 16;
    static constexpr std::size_t kWindow = 256; // batches walked ahead of the caller

    struct Batch {
        std::vector<fs::path> files;
        std::vector<Hits> hits; // one entry a file, in the files' order
        bool done = false;
    };

    // Reading from the page cache scales with the cores; a few readers more than the cores would
    // only add switching. At least two, so that one large file does not hold up all the others.
    static unsigned reader_count()
    {
        const unsigned cores = std::thread::hardware_concurrency();
        return std::clamp(cores == 0 ? 2u : cores, 2u, 8u);
    }

    void walk(const fs::path& root)
    {
        std::vector<fs::path> pending;
        const auto hand_over = [&] {
            std::unique_lock lock(m_mutex);
            m_space.wait(lock, [&] { return m_stop || m_batches.size() - m_taken < kWindow; });
            if (m_stop)
                return false;
            auto batch = std::make_unique<Batch>();
            batch->files = std::move(pending);
            pending = {};
            m_batches.push_back(std::move(batch));
            lock.unlock();
            m_work.notify_one();
            return true;
        };
        auto walked = FolderWalk([&](const fs::path& file) {
                          if (m_stop.load(std::memory_order_relaxed))
                              return false;
                          pending.push_back(file);
                          return pending.size() < kBatchFiles || hand_over();
                      }).collect(root, 0);
        if (!pending.empty())
            hand_over();
        {
            std::lock_guard lock(m_mutex);
            m_walk_done = true;
            if (!walked)
                m_walk_error = walked.error();
        }
        m_work.notify_all();
        m_batch_done.notify_all();
    }

    void read_batches()
    {
        for (;;) {
            Batch* batch = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_work.wait(lock, [&] { return m_stop || m_next_claim < m_batches.size() || m_walk_done; });
                if (m_stop || m_next_claim == m_batches.size())
                    return;
                batch = m_batches[m_next_claim++].get();
            }
            batch->hits.resize(batch->files.size());
            for (std::size_t file_idx = 0; file_idx < batch->files.size(); ++file_idx) {
                if (m_stop.load(std::memory_order_relaxed))
                    break;
                search_file_hits(batch->files[file_idx], m_matcher, m_limit, batch->hits[file_idx]);
            }
            {
                std::lock_guard lock(m_mutex);
                batch->done = true;
            }
            m_batch_done.notify_one(); // only the caller waits for a batch to be done
        }
    }

    const LineMatcher& m_matcher;
    std::uint64_t m_limit;
    std::mutex m_mutex;
    std::condition_variable m_work;       // a batch to claim, the walk's end, or the stop
    std::condition_variable m_batch_done; // a batch searched, or the walk's end
    std::condition_variable m_space;      // the caller took a batch, or the stop
    std::vector<std::unique_ptr<Batch>> m_batches; // every batch handed over, in walk order
    std::size_t m_next_claim = 0;                  // the first batch no reader has claimed
    std::size_t m_taken = 0;                       // batches the caller has taken
    bool m_walk_done = false;
    std::atomic<bool> m_stop = false; // written under the mutex; read without it between files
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
        per_root[root_idx] = OSTREL_TRY(ParallelSearch(matcher, limit).run(roots[root_idx]));

    if (roots.size() == 1)
        return std::move(per_root.front()); // one root keeps every hit its walk found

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

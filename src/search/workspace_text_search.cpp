#include "search/workspace_text_search.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "search/answer_failure_record.hpp"
#include "search/body_search.hpp"
#include "search/folder_walk.hpp"
#include "search/hit_json_text.hpp"
#include "search/line_match.hpp"
#include "search/searchable_file_read.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace ostrel::search {

namespace {

namespace fs = std::filesystem;

using Hits = std::vector<WorkspaceSearchHit>;

// The `fileName` of a file's hits: its own name, or "unknown" for a name that is none or not UTF-8.
std::string_view hit_file_name(std::string_view name)
{
    const bool usable = !name.empty() && name != "." && name != ".." && utf8::is_valid(name);
    return usable ? name : std::string_view("unknown");
}

// The hits of one file, named by `path` (its text as walked) and `name` (its own name).
void search_file_hits(const std::string& path, std::string_view name, bool listed_regular, const LineMatcher& matcher,
                      std::uint64_t limit, ReadBuffer& buffer, Hits& hits)
{
    const std::optional<std::string_view> text = read_searchable_file(path, listed_regular, buffer);
    if (!text)
        return;
    const std::size_t first_new = hits.size();
    search_body_lines(*text, true, matcher, limit, hits);
    if (hits.size() == first_new)
        return;
    const std::string file_path = display_path(fs::path(path));
    const std::string file_name(hit_file_name(name));
    for (std::size_t hit_idx = first_new; hit_idx < hits.size(); ++hit_idx) {
        hits[hit_idx].file_path = file_path;
        hits[hit_idx].file_name = file_name;
    }
}

// What a reader keeps from one file to the next: the buffer the file is read into, and the text
// its hits are written into before they are kept.
struct ReaderBuffers {
    ReadBuffer file;
    std::string text;
};

void search_file_hits(const std::string& path, std::string_view name, bool listed_regular, const LineMatcher& matcher,
                      std::uint64_t limit, ReaderBuffers& buffers, Hits& hits)
{
    search_file_hits(path, name, listed_regular, matcher, limit, buffers.file, hits);
}

// The JSON text of hits is kept in pieces of about this size, each allocated at its final size:
// an answer of hundreds of MB is then never copied into a larger string as it grows, and the
// bridge sends the pieces one after another.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

// Text kept as pieces, in order: the text is their concatenation.
using Pieces = std::vector<std::string>;

// Keeps the first `length` bytes of `pieces`.
void cut_pieces(Pieces& pieces, std::size_t length)
{
    std::size_t kept = 0;
    for (std::size_t piece_idx = 0; piece_idx < pieces.size(); ++piece_idx) {
        if (kept + pieces[piece_idx].size() >= length) {
            pieces[piece_idx].resize(length - kept);
            pieces.resize(piece_idx + 1);
            return;
        }
        kept += pieces[piece_idx].size();
    }
}

// Hits as JSON text: each the object to_json gives, dumped, with a "," before it, and where each
// ends (an offset into the pieces' text, so that they can be cut at a limit). The JSON answer of a
// search is built of these, each file's written by the reader that searched it; the answer's
// first "," becomes its "[".
struct HitsText {
    Pieces pieces;
    std::vector<std::size_t> ends; // one a hit: the offset just after its object

    std::size_t size() const { return ends.size(); }
    bool empty() const { return ends.empty(); }
    std::size_t bytes() const { return ends.empty() ? 0 : ends.back(); }

    // Keeps the first `count` hits.
    void keep_first(std::size_t count)
    {
        if (count >= ends.size())
            return;
        cut_pieces(pieces, count == 0 ? 0 : ends[count - 1]);
        if (count == 0)
            pieces.clear();
        ends.resize(count);
    }

    // Appends `other`'s hits.
    void append(HitsText&& other)
    {
        const std::size_t base = bytes();
        for (const std::size_t end : other.ends)
            ends.push_back(base + end);
        for (std::string& piece : other.pieces)
            pieces.push_back(std::move(piece));
        other = {};
    }
};

// Writes the hits of one file as JSON text: first into the reader's text buffer, then, each time it
// holds a piece's worth and at the file's end, copied into a piece of its own size. The file's
// path and name are written as JSON once, at its first hit.
class HitTextWriter final : public LineHitSink {
public:
    HitTextWriter(const std::string& path, std::string_view name, std::string& buffer, HitsText& out)
        : m_path(path), m_name(name), m_buffer(buffer), m_out(out)
    {
        m_buffer.clear();
    }

    void take(const LineHit& hit) override
    {
        if (m_path_json.empty())
            name_the_file();
        m_buffer += ',';
        const bool follows = m_previous_line != 0 && hit.line_number == m_previous_line + 1;
        m_previous_spans = append_line_hit_json(m_buffer, m_path_json, m_name_json, hit, follows ? &m_previous_spans : nullptr);
        m_previous_line = hit.line_number;
        m_out.ends.push_back(m_kept + m_buffer.size());
        if (m_buffer.size() >= kPieceBytes)
            keep_buffer();
    }

    void finish() { keep_buffer(); }

private:
    void name_the_file()
    {
        append_json_string(m_path_json, display_path(fs::path(m_path)));
        append_json_string(m_name_json, hit_file_name(m_name));
    }

    void keep_buffer()
    {
        if (m_buffer.empty())
            return;
        m_kept += m_buffer.size();
        m_out.pieces.emplace_back(m_buffer);
        m_buffer.clear();
        m_previous_line = 0; // its strings went with the buffer
    }

    const std::string& m_path;
    std::string_view m_name;
    std::string& m_buffer;
    HitsText& m_out;
    std::string m_path_json;
    std::string m_name_json;
    std::size_t m_kept = 0; // bytes already in pieces
    // The hit before, while its strings are still in the buffer: 0 for none.
    std::uint64_t m_previous_line = 0;
    HitJsonSpans m_previous_spans;
};

void search_file_hits(const std::string& path, std::string_view name, bool listed_regular, const LineMatcher& matcher,
                      std::uint64_t limit, ReaderBuffers& buffers, HitsText& out)
{
    const std::optional<std::string_view> text = read_searchable_file(path, listed_regular, buffers.file);
    if (!text)
        return;
    HitTextWriter writer(path, name, buffers.text, out);
    (void)search_body_lines(*text, true, matcher, limit, writer);
    writer.finish();
}

// The files' hits, taken in walk order up to the limit, as one list. They are kept as the readers
// made them and moved into one list only at the end, once their number is known: growing that
// list as they came moved every hit again at each growth, into fresh memory, on the caller's
// thread alone.
class HitListCollector {
public:
    void take(Hits&& file_hits, std::uint64_t room)
    {
        if (file_hits.size() > room)
            file_hits.resize(room);
        m_total += file_hits.size();
        m_taken.push_back(std::move(file_hits));
    }

    Hits finish()
    {
        if (m_taken.size() == 1)
            return std::move(m_taken.front());
        Hits hits;
        hits.reserve(m_total);
        for (Hits& file_hits : m_taken)
            for (WorkspaceSearchHit& hit : file_hits)
                hits.push_back(std::move(hit));
        return hits;
    }

private:
    std::vector<Hits> m_taken;
    std::size_t m_total = 0;
};

// The files' hits, taken in walk order up to the limit, as JSON text. Each file's pieces are moved
// in as they are taken, never copied.
class HitTextCollector {
public:
    void take(HitsText&& file_hits, std::uint64_t room)
    {
        file_hits.keep_first(static_cast<std::size_t>(std::min<std::uint64_t>(file_hits.size(), room)));
        m_all.append(std::move(file_hits));
    }

    HitsText finish() { return std::move(m_all); }

private:
    HitsText m_all;
};

// The search of one root with the files read in parallel, and the result exactly that of reading
// them one after another in the walk's order.
//
// One thread walks the root and hands the searchable files over in batches, in walk order, at
// most kWindow batches ahead of the caller; reader threads claim the files of the oldest batch that
// has unclaimed ones, one file at a time, then read and search them (collecting up to `limit` hits
// per file); the caller takes the batches' hits in order and stops at the limit, which also stops
// the walk and the readers. Handing over whole batches keeps the locking and the wake-ups to a few
// per batch: per file, they cost more than reading a small note from the page cache. Claiming the
// files one at a time (an atomic counter, no lock) lets a few large files of one batch be read by
// several readers at once: a folder of large notes at the end of the walk was read by one reader
// while the others had nothing left to do. A listing error ends the walk at its place in the
// order: it fails the search only when the caller reaches that place, as the walk one file after
// another would have.
//
// `FileHits` is what a reader makes of one file (Hits or HitsText), `Collector` what the caller makes
// of them in order (HitListCollector or HitTextCollector).
template <class FileHits, class Collector>
class ParallelSearch {
public:
    ParallelSearch(const LineMatcher& matcher, std::uint64_t limit) : m_matcher(matcher), m_limit(limit) {}
    ParallelSearch(const ParallelSearch&) = delete;
    ParallelSearch& operator=(const ParallelSearch&) = delete;
    ~ParallelSearch() { stop(); }

    // The whole search of `root`: what the collector made of every hit.
    template <class Made = Collector>
    auto run(const fs::path& root) -> Result<decltype(std::declval<Made&>().finish())>
    {
        start(root);
        Made collector;
        while (take_next(collector)) {
        }
        if (auto finished = finish(); !finished)
            return fail(finished.error());
        return collector.finish();
    }

    // Starts the walk and the readers; once only.
    void start(const fs::path& root)
    {
        m_walker = std::thread([this, root] { walk(root); });
        for (unsigned reader = 0; reader < reader_count(); ++reader)
            m_readers.emplace_back([this] { read_files(); });
    }

    // Waits for the next batch in walk order and gives its hits to `collector`, up to the limit.
    // False once there are no more: the limit was reached, or every batch was taken.
    bool take_next(Collector& collector)
    {
        if (m_found >= m_limit || m_reached_end)
            return false;
        Batch* batch = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_batch_done.wait(lock, [&] {
                return (m_batch_idx < m_batches.size() && m_batches[m_batch_idx]->done) ||
                       (m_walk_done && m_batch_idx == m_batches.size());
            });
            if (m_batch_idx == m_batches.size()) {
                m_reached_end = true;
                return false;
            }
            batch = m_batches[m_batch_idx].get();
            m_taken = ++m_batch_idx;
        }
        m_space.notify_one();
        // A done batch is no longer touched by its reader.
        for (FileHits& file_hits : batch->hits) {
            if (m_found >= m_limit)
                break;
            if (file_hits.empty())
                continue;
            const std::size_t count = file_hits.size();
            collector.take(std::move(file_hits), m_limit - m_found);
            m_found += count;
        }
        batch->hits = {}; // the files stay: a reader may still look at their number
        return true;
    }

    // Whether the walk has ended without a listing error: the search can then no longer fail.
    bool walk_ended_well()
    {
        std::lock_guard lock(m_mutex);
        return m_walk_done && !m_walk_error;
    }

    // Stops the walk and the readers, once take_next has said there are no more hits. Fails with
    // the walk's error when the hits reached its place in the order.
    Result<void> finish()
    {
        stop();
        if (m_reached_end && m_walk_error)
            return fail(*m_walk_error);
        return ok();
    }

private:
    void stop()
    {
        if (!m_walker.joinable())
            return;
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_work.notify_all();
        m_space.notify_all();
        m_walker.join();
        for (std::thread& reader : m_readers)
            reader.join();
        m_readers.clear();
    }

    // Batches hold 1, 2, 4 and so on up to 64 files: a search that stops at its first hits waits
    // only for the first few files to be walked and read, and a long search wakes the caller and
    // the walker once every 64 files (with 16, the wake-ups were three times ripgrep's context
    // switches). The readers claim single files, so a large batch is still shared among them.
    static constexpr std::size_t kBatchFiles = 64;
    // Batches walked ahead of the caller. The caller waits for the oldest batch, so one slow file
    // holds the window: with 64, the walk waited on it for half its time while the readers ran
    // out of files; 256 (16,384 files, a few MB of paths) let the walk run on.
    static constexpr std::size_t kWindow = 256;

    struct Batch {
        explicit Batch(std::vector<FoundFile> found)
            : files(std::move(found)), hits(files.size()), files_left(files.size())
        {
        }

        const std::vector<FoundFile> files;
        std::vector<FileHits> hits;               // one entry a file, in the files' order
        std::atomic<std::size_t> next_file = 0;   // the first file no reader has claimed
        std::atomic<std::size_t> files_left;      // files not yet searched
        bool done = false;                        // every file searched (under the mutex)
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
        std::vector<FoundFile> pending;
        std::size_t batch_files = 1;
        const auto hand_over = [&] {
            batch_files = std::min(kBatchFiles, 2 * batch_files);
            std::unique_lock lock(m_mutex);
            m_space.wait(lock, [&] { return m_stop || m_batches.size() - m_taken < kWindow; });
            if (m_stop)
                return false;
            m_batches.push_back(std::make_unique<Batch>(std::move(pending)));
            pending = {};
            lock.unlock();
            m_work.notify_one();
            return true;
        };
        auto walked = FolderWalk([&](FoundFile file) {
                          if (m_stop.load(std::memory_order_relaxed))
                              return false;
                          pending.push_back(std::move(file));
                          return pending.size() < batch_files || hand_over();
                      }).walk(root.native());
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

    void read_files()
    {
        ReaderBuffers buffers;
        Batch* batch = nullptr;
        for (;;) {
            if (!batch) {
                std::unique_lock lock(m_mutex);
                m_work.wait(lock, [&] { return m_stop || m_next_claim < m_batches.size() || m_walk_done; });
                if (m_stop || m_next_claim == m_batches.size())
                    return;
                batch = m_batches[m_next_claim].get();
            }
            const std::size_t file_idx = batch->next_file.fetch_add(1, std::memory_order_relaxed);
            if (file_idx >= batch->files.size()) {
                // Every file of it is claimed: the next batch is the oldest with unclaimed files.
                std::lock_guard lock(m_mutex);
                if (m_next_claim < m_batches.size() && m_batches[m_next_claim].get() == batch)
                    ++m_next_claim;
                batch = nullptr;
                continue;
            }
            if (m_stop.load(std::memory_order_relaxed))
                return;
            const FoundFile& file = batch->files[file_idx];
            search_file_hits(file.path, file.name(), file.listed_regular, m_matcher, m_limit, buffers,
                             batch->hits[file_idx]);
            // The last reader of a batch sees every other reader's hits (acquire) and hands them on.
            if (batch->files_left.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                {
                    std::lock_guard lock(m_mutex);
                    batch->done = true;
                }
                m_batch_done.notify_one(); // only the caller waits for a batch to be done
            }
        }
    }

    const LineMatcher& m_matcher;
    std::uint64_t m_limit;
    std::mutex m_mutex;
    std::condition_variable m_work;       // a batch to claim, the walk's end, or the stop
    std::condition_variable m_batch_done; // a batch searched, or the walk's end
    std::condition_variable m_space;      // the caller took a batch, or the stop
    std::vector<std::unique_ptr<Batch>> m_batches; // every batch handed over, in walk order
    std::size_t m_next_claim = 0;                  // the first batch with unclaimed files
    std::size_t m_taken = 0;                       // batches the caller has taken
    bool m_walk_done = false;
    std::atomic<bool> m_stop = false; // written under the mutex; read without it between files
    std::optional<Error> m_walk_error;
    // The caller's side: its place in the batches and the hits it took.
    std::size_t m_batch_idx = 0;
    std::uint64_t m_found = 0;
    bool m_reached_end = false;
    std::thread m_walker;
    std::vector<std::thread> m_readers;
};

// The files' hits, taken in walk order up to the limit, as JSON text to be sent as it comes: their
// pieces are handed on as they are taken, and where each hit ends is not kept.
class HitPieceCollector {
public:
    void take(HitsText&& file_hits, std::uint64_t room)
    {
        file_hits.keep_first(static_cast<std::size_t>(std::min<std::uint64_t>(file_hits.size(), room)));
        for (std::string& piece : file_hits.pieces)
            m_pieces.push_back(std::move(piece));
        file_hits = {};
    }

    Pieces take_pieces() { return std::exchange(m_pieces, {}); }

private:
    Pieces m_pieces;
};

// The search of one root whose JSON answer is handed on while it is written: the bytes of
// search_workspace_json's answer, in pieces. The first hit's "," becomes the "[" and the "]" comes
// as a piece of its own.
//
// States: searching (each next_pieces waits for the next batch with hits), then ended (the "]" or
// the whole "[]" given, or the failure); next_pieces then gives no more. The walk and the readers
// stop when the search ends or when this is destroyed, whichever comes first.
class StreamedTextSearch {
public:
    StreamedTextSearch(std::string_view query, std::uint64_t limit)
        : m_matcher(lowercase_text(query)), m_search(m_matcher, limit)
    {
    }

    void start(const fs::path& root) { m_search.start(root); }

    // The pieces written next, none empty: at least one until the answer has ended, then none.
    Result<Pieces> next_pieces()
    {
        if (m_ended)
            return Pieces{};
        Pieces pieces;
        while (pieces.empty()) {
            if (!m_search.take_next(m_collector)) {
                m_ended = true;
                if (auto finished = m_search.finish(); !finished)
                    return fail(finished.error());
                pieces = m_collector.take_pieces();
                if (pieces.empty() && !m_opened)
                    return Pieces{"[]"};
                open(pieces);
                pieces.emplace_back("]");
                return pieces;
            }
            pieces = m_collector.take_pieces();
        }
        open(pieces);
        return pieces;
    }

    bool ended() const { return m_ended; }
    bool walk_ended_well() { return m_search.walk_ended_well(); }

private:
    void open(Pieces& pieces)
    {
        if (m_opened || pieces.empty())
            return;
        pieces.front().front() = '['; // the first hit's ","
        m_opened = true;
    }

    const LineMatcher m_matcher;
    ParallelSearch<HitsText, HitPieceCollector> m_search;
    HitPieceCollector m_collector;
    bool m_opened = false; // the "[" was given
    bool m_ended = false;
};

// How many hits of each root the answer keeps: `limit` shared among the roots in passes, one more
// hit for each root that has one, round after round, in root order.
template <class RootHits>
std::vector<std::size_t> shared_quotas(const std::vector<RootHits>& per_root, std::uint64_t limit)
{
    std::vector<std::size_t> quotas(per_root.size(), 0);
    std::uint64_t slots = limit;
    for (bool raised = true; slots > 0 && raised;) {
        raised = false;
        for (std::size_t root_idx = 0; root_idx < per_root.size() && slots > 0; ++root_idx) {
            if (quotas[root_idx] < per_root[root_idx].size()) {
                ++quotas[root_idx];
                --slots;
                raised = true;
            }
        }
    }
    return quotas;
}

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

nlohmann::ordered_json to_json(std::vector<WorkspaceSearchHit>&& hits)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    out.get_ref<nlohmann::ordered_json::array_t&>().reserve(hits.size());
    for (WorkspaceSearchHit& hit : hits) {
        nlohmann::ordered_json one = nlohmann::ordered_json::object();
        one["filePath"] = std::move(hit.file_path);
        one["fileName"] = std::move(hit.file_name);
        one["lineNumber"] = hit.line_number;
        one["lineContent"] = std::move(hit.line_content);
        one["contextBefore"] = std::move(hit.context_before);
        one["contextAfter"] = std::move(hit.context_after);
        one["score"] = hit.score;
        out.push_back(std::move(one));
    }
    hits.clear();
    return out;
}

bool is_searchable_file(const fs::path& path)
{
    return is_searchable_name(path.filename().native());
}

Result<std::vector<WorkspaceSearchHit>> search_workspace_text(const std::vector<fs::path>& roots,
                                                              std::string_view query, std::uint64_t limit)
{
    if (roots.empty() || limit == 0)
        return Hits{};
    const LineMatcher matcher(lowercase_text(query));
    std::vector<Hits> per_root(roots.size());
    for (std::size_t root_idx = 0; root_idx < roots.size(); ++root_idx)
        per_root[root_idx] =
            OSTREL_TRY((ParallelSearch<Hits, HitListCollector>(matcher, limit).run(roots[root_idx])));

    if (roots.size() == 1)
        return std::move(per_root.front()); // one root keeps every hit its walk found

    const std::vector<std::size_t> quotas = shared_quotas(per_root, limit);
    Hits shared;
    for (std::size_t root_idx = 0; root_idx < roots.size(); ++root_idx)
        for (std::size_t hit_idx = 0; hit_idx < quotas[root_idx]; ++hit_idx)
            shared.push_back(std::move(per_root[root_idx][hit_idx]));
    return shared;
}

Result<std::vector<std::string>> search_workspace_json(const std::vector<fs::path>& roots, std::string_view query,
                                                       std::uint64_t limit)
{
    if (roots.empty() || limit == 0)
        return Pieces{"[]"};
    const LineMatcher matcher(lowercase_text(query));
    std::vector<HitsText> per_root(roots.size());
    for (std::size_t root_idx = 0; root_idx < roots.size(); ++root_idx)
        per_root[root_idx] =
            OSTREL_TRY((ParallelSearch<HitsText, HitTextCollector>(matcher, limit).run(roots[root_idx])));

    // One root keeps every hit its walk found: its quota is all of them. Only the pieces go on;
    // each root's hit ends go as soon as its pieces are cut.
    const std::vector<std::size_t> quotas = shared_quotas(per_root, limit);
    Pieces answer;
    for (std::size_t root_idx = 0; root_idx < roots.size(); ++root_idx) {
        per_root[root_idx].keep_first(quotas[root_idx]);
        for (std::string& piece : per_root[root_idx].pieces)
            answer.push_back(std::move(piece));
        per_root[root_idx] = {};
    }
    if (answer.empty())
        return Pieces{"[]"};
    answer.front().front() = '['; // the first hit's ","
    answer.back() += ']';
    return answer;
}

Result<WorkspaceJsonBeingWritten> stream_workspace_json(const std::vector<fs::path>& roots, std::string_view query,
                                                        std::uint64_t limit)
{
    // Several roots share the limit only once all are searched.
    if (roots.size() != 1 || limit == 0)
        return WorkspaceJsonBeingWritten{OSTREL_TRY(search_workspace_json(roots, query, limit)), {}};
    auto search = std::make_shared<StreamedTextSearch>(query, limit);
    search->start(roots.front());
    Pieces beginning;
    std::size_t bytes = 0;
    // Until the walk has ended well, the search may still fail as a whole, which its caller can
    // only tell before the first byte is sent: the beginning waits for that, or for a piece's
    // worth of text, so that an answer of hundreds of MB is not held for the length of the walk.
    while (bytes < kPieceBytes && !search->walk_ended_well()) {
        for (std::string& piece : OSTREL_TRY(search->next_pieces())) {
            bytes += piece.size();
            beginning.push_back(std::move(piece));
        }
        if (search->ended())
            return WorkspaceJsonBeingWritten{std::move(beginning), {}};
    }
    return WorkspaceJsonBeingWritten{std::move(beginning),
                                     ending_failures_in_a_record([search] { return search->next_pieces(); })};
}

std::vector<WorkspaceSearchHit> search_file_text(const fs::path& path, std::string_view query, std::uint64_t limit)
{
    Hits hits;
    if (limit == 0 || !is_searchable_file(path))
        return hits;
    ReadBuffer buffer;
    search_file_hits(path.native(), path.filename().native(), false, LineMatcher(lowercase_text(query)), limit, buffer,
                     hits);
    return hits;
}

std::vector<WorkspaceSearchHit> search_file_lines(std::string_view text, std::string_view label,
                                                  std::string_view query, std::uint64_t limit)
{
    Hits hits;
    if (limit == 0)
        return hits;
    search_body_lines(text, false, LineMatcher(lowercase_text(query)), limit, hits);
    for (WorkspaceSearchHit& hit : hits) {
        hit.file_path = std::string(label);
        hit.file_name = std::string(label);
    }
    return hits;
}

} // namespace ostrel::search

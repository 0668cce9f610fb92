// The section chunker of batch runs on 1, 5 and 20 MB documents at the section targets 2048 (a
// small local window) and 24000 (the cloud), beside the bare Markdown parse of the same text,
// which the chunker must pay anyway and so is the floor. A third figure, the headings (the parse
// and the adapter's event stream), shows what reading the heading texts adds to the floor.
//
// Documents: prose (paragraphs of sentences under a heading every few kilobytes), 10,000 headings
// spread over the text, one long line without white space (cut at target x 4 bytes), and prose
// with CR LF line ends (no paragraph breaks, so cut by sentences only).
//
// Counters: text_bytes; peak_extra_bytes, the most memory allocated at once during one call
// beyond what was held before it (every allocation counts, the parser's own included);
// peak_ratio = peak_extra_bytes / text_bytes; sections for the chunker.

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "markdown/markdown.hpp"
#include "ostrels/batch/chunker.hpp"

// Every allocation of the process goes through these, so the parser's C allocations count too.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<std::size_t> g_current{0};
std::atomic<std::size_t> g_peak{0};

void count_in(void* block)
{
    if (!block)
        return;
    const std::size_t size = malloc_usable_size(block);
    const std::size_t now = g_current.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void count_out(void* block)
{
    if (block)
        g_current.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
}

} // namespace

extern "C" {
void* malloc(std::size_t size) noexcept
{
    void* block = __libc_malloc(size);
    count_in(block);
    return block;
}
void* calloc(std::size_t count, std::size_t size) noexcept
{
    void* block = __libc_calloc(count, size);
    count_in(block);
    return block;
}
void* realloc(void* block, std::size_t size) noexcept
{
    count_out(block);
    void* moved = __libc_realloc(block, size);
    count_in(moved ? moved : (size == 0 ? nullptr : block));
    return moved;
}
void free(void* block) noexcept
{
    count_out(block);
    __libc_free(block);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    void* block = __libc_memalign(alignment, size);
    count_in(block);
    return block;
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept
{
    void* block = memalign(alignment, size);
    if (!block)
        return ENOMEM;
    *out = block;
    return 0;
}
}

namespace {

enum DocumentKind : int { Prose, Headings, LongLine, CrLf };

const char* kind_name(int kind)
{
    static const char* const kNames[] = {"prose", "10000_headings", "long_line", "crlf"};
    return kNames[kind];
}

std::string paragraph_text()
{
    return "The supplier shall deliver the goods within thirty days of the order. A delay beyond that "
           "entitles the buyer to terminate the agreement in writing! Does the notice need a reason? "
           "Zażółć gęślą jaźń, and the parties agree on \"reasonable\" efforts -- nothing more.\n\n";
}

std::string make_document(int kind, std::size_t bytes)
{
    std::string text;
    text.reserve(bytes + 4096);
    if (kind == LongLine) {
        const std::string run = "abcdefghijklmnopqrstuvwxyz0123456789\xC3\xA9\xE6\x97\xA5";
        while (text.size() < bytes)
            text += run;
        return text;
    }
    static const char* const kLevels[] = {"# ", "## ", "### ", "## "};
    const std::string paragraph = paragraph_text();
    if (kind == Headings) {
        // 10,000 headings, each over an equal share of ASCII prose.
        const std::string prose = "The buyer may terminate the agreement in writing. Notice takes effect at once. ";
        const std::size_t share = bytes / 10000;
        for (std::size_t heading_idx = 0; heading_idx < 10000; ++heading_idx) {
            text += std::string(kLevels[heading_idx % 4]) + "Clause " + std::to_string(heading_idx + 1) + "\n\n";
            const std::size_t body_end = (heading_idx + 1) * share;
            while (text.size() + 2 < body_end)
                text += prose.substr(0, std::min(prose.size(), body_end - 2 - text.size()));
            text += "\n\n";
        }
        return text;
    }
    std::size_t heading_count = 0;
    while (text.size() < bytes) {
        if (text.size() >= heading_count * 6000) {
            text += std::string(kLevels[heading_count % 4]) + "Clause " + std::to_string(heading_count + 1) + "\n\n";
            ++heading_count;
        }
        text += paragraph;
    }
    if (kind == CrLf) {
        std::string crlf;
        crlf.reserve(text.size() + text.size() / 40);
        for (char c : text) {
            if (c == '\n')
                crlf += '\r';
            crlf += c;
        }
        return crlf;
    }
    return text;
}

const std::string& document(int kind, std::size_t megabytes)
{
    static std::map<std::pair<int, std::size_t>, std::string> cache;
    auto& text = cache[{kind, megabytes}];
    if (text.empty())
        text = make_document(kind, megabytes << 20);
    return text;
}

template <class Call>
void measure(benchmark::State& state, const std::string& text, Call&& call)
{
    state.SetLabel(kind_name(static_cast<int>(state.range(0))));
    std::size_t peak_extra = 0;
    std::size_t sections = 0;
    for (auto _ : state) {
        const std::size_t before = g_current.load();
        g_peak.store(before);
        sections = call(text);
        peak_extra = std::max(peak_extra, g_peak.load() - before);
    }
    state.counters["text_bytes"] = static_cast<double>(text.size());
    state.counters["peak_extra_bytes"] = static_cast<double>(peak_extra);
    state.counters["peak_ratio"] = static_cast<double>(peak_extra) / static_cast<double>(text.size());
    if (sections)
        state.counters["sections"] = static_cast<double>(sections);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Arguments: document kind, size in MB, section target.
void BM_ChunkDocumentSections(benchmark::State& state)
{
    const auto target = static_cast<std::uint32_t>(state.range(2));
    measure(state, document(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1))),
            [target](const std::string& text) {
                auto sections = ostrel::batch::chunk_document_sections(text, target);
                benchmark::DoNotOptimize(sections.data());
                return sections.size();
            });
}

// Arguments: document kind, size in MB.
void BM_MarkdownParseFloor(benchmark::State& state)
{
    measure(state, document(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1))),
            [](const std::string& text) {
                auto parsed = ostrel::markdown::parse(text, ostrel::markdown::ParseOptions::all_extensions());
                benchmark::DoNotOptimize(parsed.nodes().data());
                return std::size_t{0};
            });
}

// Arguments: document kind, size in MB.
void BM_DocumentHeadings(benchmark::State& state)
{
    measure(state, document(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1))),
            [](const std::string& text) {
                auto headings = ostrel::batch::document_headings(text);
                benchmark::DoNotOptimize(headings.data());
                return std::size_t{0};
            });
}

BENCHMARK(BM_ChunkDocumentSections)
    ->ArgsProduct({{Prose, Headings, LongLine, CrLf}, {1, 5, 20}, {2048, 24000}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkdownParseFloor)
    ->ArgsProduct({{Prose, Headings, LongLine, CrLf}, {1, 5, 20}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentHeadings)
    ->ArgsProduct({{Prose, Headings, LongLine, CrLf}, {1, 5, 20}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();

// The arena that one parse's nodes live in: blocks keep their bytes however they grow, freed
// blocks never corrupt live ones, and a long text parsed into it renders as cmark-gfm with malloc
// renders it, on several threads at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include "markdown/cmark_arena.hpp"
#include "markdown/render_html.hpp"
#include "util/kept_memory.hpp"

namespace ostrel::markdown {
namespace {

using detail::CmarkArena;

std::string pattern(std::size_t bytes, char seed)
{
    std::string text(bytes, ' ');
    for (std::size_t pos = 0; pos < bytes; ++pos)
        text[pos] = static_cast<char>('a' + (pos * 7 + static_cast<std::size_t>(seed)) % 26);
    return text;
}

bool holds(const void* block, const std::string& bytes)
{
    return std::memcmp(block, bytes.data(), bytes.size()) == 0;
}

TEST(CmarkArena, BlocksKeepTheirBytesThroughGrowthAndRelease)
{
    CmarkArena arena;
    cmark_mem* mem = CmarkArena::mem();
    const std::string first = pattern(40, 'a');
    const std::string second = pattern(100, 'b');

    auto* a = static_cast<char*>(mem->calloc(1, first.size()));
    std::memcpy(a, first.data(), first.size());
    auto* b = static_cast<char*>(mem->calloc(1, second.size()));
    std::memcpy(b, second.data(), second.size());

    // The older block moves to grow; the newest grows where it is.
    a = static_cast<char*>(mem->realloc(a, 1000));
    EXPECT_TRUE(holds(a, first));
    auto* grown_b = static_cast<char*>(mem->realloc(b, 200));
    EXPECT_TRUE(holds(grown_b, second));
    EXPECT_TRUE(holds(a, first));

    // Past the large size a block comes from malloc, and keeps growing there.
    const std::string large = pattern(CmarkArena::kLargeBlockBytes + 10, 'c');
    auto* c = static_cast<char*>(mem->realloc(grown_b, large.size()));
    EXPECT_TRUE(holds(c, second));
    std::memcpy(c, large.data(), large.size());
    c = static_cast<char*>(mem->realloc(c, 4 * CmarkArena::kLargeBlockBytes));
    EXPECT_TRUE(holds(c, large));
    const std::size_t with_large = arena.reserved_bytes();
    mem->free(c);
    EXPECT_LT(arena.reserved_bytes(), with_large);

    // A freed newest block's bytes are taken again, and calloc still gives zeros.
    auto* scratch = static_cast<char*>(mem->calloc(1, 64));
    std::memset(scratch, 'x', 64);
    mem->free(scratch);
    const auto* zeroed = static_cast<const char*>(mem->calloc(8, 8));
    EXPECT_EQ(std::string(zeroed, 64), std::string(64, '\0'));
    EXPECT_TRUE(holds(a, first));

    // Many blocks fill several slabs; each keeps its own bytes.
    std::vector<std::pair<char*, std::string>> blocks;
    for (int block_idx = 0; block_idx < 20000; ++block_idx) {
        std::string bytes = pattern(static_cast<std::size_t>(block_idx % 300 + 1), static_cast<char>(block_idx));
        auto* block = static_cast<char*>(mem->calloc(1, bytes.size()));
        std::memcpy(block, bytes.data(), bytes.size());
        blocks.emplace_back(block, std::move(bytes));
    }
    EXPECT_GT(arena.reserved_bytes(), std::size_t{1} << 20);
    for (const auto& [block, bytes] : blocks)
        ASSERT_TRUE(holds(block, bytes));
}

// cmark-gfm alone, with malloc: the same extensions and options as the export's writer.
std::string cmark_own_html(const std::string& text)
{
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_UNSAFE);
    for (const char* name : {"table", "strikethrough", "tasklist"})
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    cmark_parser_feed(parser, text.data(), text.size());
    cmark_node* root = cmark_parser_finish(parser);
    char* html = cmark_render_html(root, CMARK_OPT_UNSAFE, nullptr);
    std::string out(html);
    cmark_get_default_mem_allocator()->free(html);
    cmark_node_free(root);
    cmark_parser_free(parser);
    return out;
}

// A text that fills many slabs and has buffers past the large size: a line of 100 KB, a code
// block of 200 KB, a long table, links with references and emphasis everywhere.
std::string long_text(int variant)
{
    std::string text;
    for (int section = 0; section < 3000; ++section) {
        const std::string n = std::to_string(section + variant);
        text += "## Part " + n + "\n\nSome *words* and **more** with `code " + n + "`, [a link][r" + n +
                "] and ~~gone~~ <b>" + n + "</b>.\nA second line &amp; an entity.\n\n- [x] done " + n +
                "\n- [ ] open\n  > quoted " + n + "\n\n| a | b |\n|---|--:|\n| " + n + " | x |\n\n[r" + n +
                "]: http://example.com/" + n + " \"T\"\n\n";
        if (section == 1000)
            text += pattern(100'000, 'l') + "\n\n";
        if (section == 2000)
            text += "```\n" + pattern(200'000, 'c') + "\n```\n\n";
    }
    return text;
}

TEST(CmarkArena, LongTextsRenderAsCmarkGfmRendersThemOnSeveralThreads)
{
    constexpr HtmlRenderOptions options{.tables = true, .strikethrough = true, .task_lists = true,
                                        .heading_attributes = true};
    constexpr int kThreads = 4;
    std::vector<std::string> rendered(kThreads);
    std::vector<std::thread> threads;
    for (int thread_idx = 0; thread_idx < kThreads; ++thread_idx)
        threads.emplace_back([&, thread_idx] { rendered[thread_idx] = render_html(long_text(thread_idx), options); });
    for (std::thread& thread : threads)
        thread.join();
    for (int thread_idx = 0; thread_idx < kThreads; ++thread_idx) {
        // Compared by hand: a diff of two pages of a megabyte each is more than a test should print.
        const std::string wanted = cmark_own_html(long_text(thread_idx));
        const std::string& got = rendered[thread_idx];
        const auto [differs, _] = std::mismatch(got.begin(), got.end(), wanted.begin(), wanted.end());
        const auto at = static_cast<std::size_t>(differs - got.begin());
        EXPECT_TRUE(got == wanted) << "thread " << thread_idx << ": sizes " << got.size() << " and " << wanted.size()
                                   << ", first difference at " << at << ": \"" << got.substr(at, 60) << "\" for \""
                                   << wanted.substr(at, 60) << "\"";
    }
}

// The slabs an ended arena leaves for the next one go back to the system when kept memory is
// released, as the memory release after large answers does; a later arena still works.
TEST(CmarkArena, ReleasingKeptMemoryGivesBackTheSlabsOfEndedArenas)
{
    {
        CmarkArena arena;
        cmark_mem* mem = CmarkArena::mem();
        for (int block = 0; block < 3; ++block)
            mem->calloc(1, CmarkArena::kLargeBlockBytes - 64);
        EXPECT_GE(arena.reserved_bytes(), CmarkArena::kSlabBytes);
    }
    EXPECT_GT(CmarkArena::kept_slab_count(), 0U);
    release_kept_memory();
    EXPECT_EQ(CmarkArena::kept_slab_count(), 0U);

    const std::string text = "# Title\n\nSome *text* and ~~struck~~ words.\n";
    EXPECT_FALSE(render_html(text, {}).empty());
    EXPECT_GT(CmarkArena::kept_slab_count(), 0U);
}

} // namespace
} // namespace ostrel::markdown

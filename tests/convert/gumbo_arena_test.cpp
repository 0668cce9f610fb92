// The arena that holds gumbo's parse tree: a tree parsed into it writes the same Markdown as one
// parsed with malloc, freed blocks are handed out again by size, and blocks never overlap.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "convert/html/gumbo_arena.hpp"
#include "convert/html/html_to_markdown.hpp"

namespace ostrel::convert {
namespace {

// A page with what makes gumbo allocate in every size: many elements and text nodes, elements
// with many attributes (their vector grows), long texts and attribute values (larger than the
// paged blocks), entities, nested lists, tables, code, comments and dropped content.
std::string generated_page(int sections)
{
    std::mt19937 random(11);
    const std::string long_text(700, 'w');
    std::string html = "<!DOCTYPE html><html><head><title>T</title><script>var x = 1;</script></head><body>";
    for (int section = 0; section < sections; ++section) {
        const std::string number = std::to_string(section);
        html += "<div id=\"s" + number + "\" class=\"a b c\" data-one=\"1\" data-two=\"2\" data-three=\"3\" "
                "data-four=\"4\" data-five=\"5\" data-six=\"6\" data-seven=\"7\" title=\"" + long_text + "\">";
        html += "<h2>Section " + number + " &amp; more</h2><!-- a comment -->";
        html += "<p>" + long_text.substr(0, random() % long_text.size()) + " <em>e" + number + "</em> <strong>s</strong> "
                "<a href=\"https://example.org/" + number + "?a=1&amp;b=2\" title=\"t\">link</a> 5 &lt; 7 *x* _y_</p>";
        html += "<ul><li>one<ol><li>a</li><li>b " + std::string(random() % 300, 'q') + "</li></ol></li><li>two</li></ul>";
        html += "<table><tr><th>h</th><th>k</th></tr><tr><td>" + number + "</td><td>c|d</td></tr></table>";
        html += "<pre><code class=\"language-cpp\">int x = " + number + ";\n</code></pre>";
        html += "<p><img src=\"p" + number + ".png\" alt=\"alt text\"><br>after<span>s</span><b>b</b><i>i</i></p>";
        html += "<iframe src=\"x\">gone</iframe></div>\n";
    }
    return html + "</body></html>";
}

TEST(GumboArenaTest, ATreeInTheArenaWritesTheSameMarkdownAsWithMalloc)
{
    const std::string html = generated_page(400);

    GumboOptions malloc_options = kGumboDefaultOptions;
    GumboOutput* malloc_tree = gumbo_parse_with_options(&malloc_options, html.data(), html.size());
    ASSERT_NE(malloc_tree, nullptr);
    const std::string expected = markdown_of_gumbo_tree(*malloc_tree->document);
    gumbo_destroy_output(&malloc_options, malloc_tree);

    std::string from_arena;
    {
        GumboArena arena;
        const GumboOutput* arena_tree = arena.parse(kGumboDefaultOptions, html.data(), html.size());
        ASSERT_NE(arena_tree, nullptr);
        from_arena = markdown_of_gumbo_tree(*arena_tree->document);
    }

    // The page's content made it through, so the comparison is of something.
    EXPECT_NE(expected.find("## Section 399 & more"), std::string::npos);
    EXPECT_NE(expected.find("| 399 | c\\|d |"), std::string::npos);
    EXPECT_EQ(from_arena, expected);
    EXPECT_EQ(html_to_markdown(html), expected);
}

TEST(GumboArenaTest, AFreedBlockIsHandedOutAgainForTheSameSize)
{
    struct Case {
        std::size_t freed;
        std::size_t asked;
    };
    // Sizes that share a block size (0 and 8 take the smallest, 249 to 256 the largest paged one).
    const Case cases[] = {{0, 8}, {1, 8}, {8, 3}, {9, 16}, {128, 121}, {249, 256}};
    for (const Case& test_case : cases) {
        SCOPED_TRACE(std::to_string(test_case.freed) + " then " + std::to_string(test_case.asked));
        GumboArena arena;
        void* first = arena.allocate(test_case.freed);
        void* neighbour = arena.allocate(test_case.freed);
        arena.deallocate(first);
        EXPECT_EQ(arena.allocate(test_case.asked), first);
        // Nothing left to reuse: a fresh block, not the one still in use.
        void* fresh = arena.allocate(test_case.asked);
        EXPECT_NE(fresh, first);
        EXPECT_NE(fresh, neighbour);
    }
    // A block of another size is not reused for this one.
    GumboArena arena;
    void* small = arena.allocate(16);
    arena.deallocate(small);
    EXPECT_NE(arena.allocate(24), small);
}

TEST(GumboArenaTest, BlocksNeverOverlapThroughAllocationsAndFrees)
{
    // Random sizes (mostly small, some larger than the paged blocks, some 0), each block filled
    // with its own byte; a random half of the live blocks freed along the way. Every block must
    // still hold its byte at the end, and be aligned to 8.
    struct Live {
        unsigned char* block;
        std::size_t bytes;
        unsigned char fill;
    };
    std::mt19937 random(5);
    GumboArena arena;
    std::vector<Live> live;
    auto intact = [](const Live& entry) {
        for (std::size_t index = 0; index < entry.bytes; ++index)
            if (entry.block[index] != entry.fill)
                return false;
        return true;
    };
    for (int step = 0; step < 200'000; ++step) {
        if (!live.empty() && random() % 3 == 0) {
            const std::size_t victim = random() % live.size();
            ASSERT_TRUE(intact(live[victim])) << "step " << step;
            arena.deallocate(live[victim].block);
            live[victim] = live.back();
            live.pop_back();
            continue;
        }
        const std::size_t bytes = random() % 50 == 0 ? 257 + random() % 3000 : random() % 257;
        auto* block = static_cast<unsigned char*>(arena.allocate(bytes));
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u);
        const auto fill = static_cast<unsigned char>(step);
        std::memset(block, fill, bytes);
        live.push_back({block, bytes, fill});
    }
    for (const Live& entry : live)
        ASSERT_TRUE(intact(entry));
    arena.deallocate(nullptr);
}

} // namespace
} // namespace ostrel::convert

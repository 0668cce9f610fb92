// The HTML writer: cmark-gfm's own output with the extensions asked for, raw HTML kept, and the
// attribute blocks of "#" headings written into the heading's tag.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "markdown/render_html.hpp"

namespace ostrel::markdown {
namespace {

// Renders literal Markdown and compares the complete HTML string, so a stray blank or newline
// counts as a difference. These options serve every test here, except for one call that turns on
// tables alone. Two tests are tables of input and output pairs; one builds its expected output
// from a second render of the same text without the attribute block; the last compares renders
// made on several threads with one made beforehand.
constexpr HtmlRenderOptions kExportOptions{.tables = true, .strikethrough = true, .task_lists = true,
                                           .heading_attributes = true};

TEST(RenderHtml, WritesTheTextAsCmarkGfmDoes)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"Hello *world*", "<p>Hello <em>world</em></p>\n"},
        {"|a|b|\n|-|-|\n|1|2|",
         "<table>\n<thead>\n<tr>\n<th>a</th>\n<th>b</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>1</td>\n<td>2</td>\n"
         "</tr>\n</tbody>\n</table>\n"},
        {"~~struck~~", "<p><del>struck</del></p>\n"},
        {"- [x] done\n- [ ] open",
         "<ul>\n<li><input type=\"checkbox\" checked=\"\" disabled=\"\" /> done</li>\n"
         "<li><input type=\"checkbox\" disabled=\"\" /> open</li>\n</ul>\n"},
        // Raw HTML passes unchanged, scripts and handlers too: no tag filter.
        {"<script>run()</script>\n\n<span onclick=\"go()\">a</span> <b>x</b>",
         "<script>run()</script>\n<p><span onclick=\"go()\">a</span> <b>x</b></p>\n"},
        {"<div class=\"formulas\">\n<code>1+1</code>\n</div>", "<div class=\"formulas\">\n<code>1+1</code>\n</div>\n"},
        // No footnotes, no smart punctuation.
        {"a[^1] and [^note]", "<p>a[^1] and [^note]</p>\n"},
        {"\"quoted\" it's -- wait...", "<p>&quot;quoted&quot; it's -- wait...</p>\n"},
        {"www.example.com", "<p>www.example.com</p>\n"},
        {"a < b & c", "<p>a &lt; b &amp; c</p>\n"},
    };
    // A failing pair does not stop the loop, and the message names its input, so one run shows all
    // pairs that differ.
    for (const auto& [text, html] : cases)
        EXPECT_EQ(render_html(text, kExportOptions), html) << text;
}

TEST(RenderHtml, HeadingAttributesGoIntoTheTag)
{
    // The id is written first, then the classes joined into one attribute, then the rest, whatever
    // their order in the block. Of two ids the later one wins, and a bare name gets an empty
    // value. Values are escaped: a&"b becomes a&amp;&quot;b. The row with <d> is not taken as a
    // block, so its braces stay text and <d> passes as raw HTML.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"# Title {#intro .lead .wide data-k=v}", "<h1 id=\"intro\" class=\"lead wide\" data-k=\"v\">Title</h1>\n"},
        {"## A {.x #a}\n\ntext", "<h2 id=\"a\" class=\"x\">A</h2>\n<p>text</p>\n"},
        {"# T {#a #b}", "<h1 id=\"b\">T</h1>\n"},
        {"# T {hidden}", "<h1 hidden=\"\">T</h1>\n"},
        {"# T {data-x=\"a&b\" #i<d>}", "<h1>T {data-x=&quot;a&amp;b&quot; #i<d>}</h1>\n"},
        {"# T {data-x=a&\"b}", "<h1 data-x=\"a&amp;&quot;b\">T</h1>\n"},
        {"# Closing ## {#c}", "<h1 id=\"c\">Closing</h1>\n"},
        {"# *em* `code` {#e}", "<h1 id=\"e\"><em>em</em> <code>code</code></h1>\n"},
        {"# {#only}", "<h1 id=\"only\"></h1>\n"},
        {"# No block", "<h1>No block</h1>\n"},
        {"  # Indented {#i}\n# Next {#n}", "<h1 id=\"i\">Indented</h1>\n<h1 id=\"n\">Next</h1>\n"},
        {"# CR LF {#c}\r\n\r\ntext\r\n## Two {#t}\r\n", "<h1 id=\"c\">CR LF</h1>\n<p>text</p>\n<h2 id=\"t\">Two</h2>\n"},
        {"# Lone CR {#c}\rtext\r## Two {#t}", "<h1 id=\"c\">Lone CR</h1>\n<p>text</p>\n<h2 id=\"t\">Two</h2>\n"},
        {std::string("# N\0L {#z}", 10), "<h1 id=\"z\">N\xEF\xBF\xBDL</h1>\n"},
        // The block's characters take no part in the heading's inlines.
        {"# a *b {.x*}", "<h1 class=\"x*\">a *b</h1>\n"},
        {"# a `b {.x`}", "<h1 class=\"x`\">a `b</h1>\n"},
        // A reference link in the heading resolves against a definition elsewhere.
        {"# [x][r] and *y* {#a}\n\n## plain {#p}\n\n[r]: http://e/", 
         "<h1 id=\"a\"><a href=\"http://e/\">x</a> and <em>y</em></h1>\n<h2 id=\"p\">plain</h2>\n"},
        {"> - ## In a list {#deep}\n>   text", "<blockquote>\n<ul>\n<li>\n<h2 id=\"deep\">In a list</h2>\ntext</li>\n</ul>\n</blockquote>\n"},
        {"Setext {#s}\n===", "<h1>Setext {#s}</h1>\n"},
        {"    # code {#c}", "<pre><code># code {#c}\n</code></pre>\n"},
    };
    for (const auto& [text, html] : cases)
        EXPECT_EQ(render_html(text, kExportOptions), html) << text;
    // With heading_attributes off the braces are ordinary heading text.
    EXPECT_EQ(render_html("# T {#a}", {.tables = true}), "<h1>T {#a}</h1>\n");
}

// Wherever a heading stands, the attribute block changes nothing but the tag.
TEST(RenderHtml, AHeadingWithAttributesIsWrittenAsTheSameHeadingWithout)
{
    // Each text has one heading, and its " H" is the first one in the text; the insertion below
    // relies on that.
    const std::vector<std::string> texts = {
        "# H",
        "intro\n\n### H\nafter",
        "- # H\n- b",
        "> ## H\n> quoted",
        "1. x\n\n   #### H\n\n   y",
        "| a |\n|---|\n| b |\n\n###### H",
    };
    for (const std::string& text : texts) {
        std::string with_block = text;
        // Puts the block right after the heading's text: in "# H" the match is at 1, so the
        // insertion is at 3 and gives "# H {#x}".
        with_block.insert(with_block.find(" H") + 2, " {#x}");
        std::string wanted = render_html(text, kExportOptions);
        std::size_t heading = std::string::npos;
        // Looks for "<h" followed by a digit from 1 to 6, so that another tag beginning with "h"
        // is not taken for the heading.
        for (std::size_t at = wanted.find("<h"); at != std::string::npos; at = wanted.find("<h", at + 1))
            if (at + 2 < wanted.size() && wanted[at + 2] >= '1' && wanted[at + 2] <= '6') {
                heading = at;
                break;
            }
        // Must come before the insertion: npos + 3 wraps round to 2, and the id would land in the
        // middle of some other text.
        ASSERT_NE(heading, std::string::npos) << text;
        // Three characters on is the end of the tag's name: "<h1>H</h1>" becomes "<h1
        // id="x">H</h1>".
        wanted.insert(heading + 3, " id=\"x\"");
        EXPECT_EQ(render_html(with_block, kExportOptions), wanted) << with_block;
    }
}

// Renders on several threads at once come out as one render alone: cmark-gfm's table of the
// characters that open strikethrough is one for the whole process.
TEST(RenderHtml, RendersOnSeveralThreadsAtOnceComeOutAsOneAlone)
{
    std::string text;
    // Every paragraph has a strikethrough, and the text is long, so the renders overlap in time
    // and each depends on the shared table throughout.
    for (int line_idx = 0; line_idx < 20000; ++line_idx)
        text += "Some ~~struck~~ and *kept* words " + std::to_string(line_idx) + ".\n\n";
    const std::string alone = render_html(text, kExportOptions);
    constexpr int kThreads = 4;
    // One slot for each thread, sized before they start: no two threads write the same string and
    // the vector does not move, so no lock is needed. Slots stay empty while the output matches.
    std::vector<std::string> rendered(kThreads);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while the threads run; the other
    // variables outlive the threads and are captured by reference.
    for (int thread_idx = 0; thread_idx < kThreads; ++thread_idx)
        threads.emplace_back([&, thread_idx] {
            for (int run = 0; run < 3; ++run)
                if (const std::string html = render_html(text, kExportOptions); html != alone)
                    rendered[thread_idx] = html;
        });
    // The slots may be read only after all threads have been joined.
    for (std::thread& thread : threads)
        thread.join();
    for (int thread_idx = 0; thread_idx < kThreads; ++thread_idx)
        EXPECT_TRUE(rendered[thread_idx].empty())
            << "thread " << thread_idx << " wrote " << rendered[thread_idx].size() << " bytes, not " << alone.size();
}

} // namespace
} // namespace ostrel::markdown

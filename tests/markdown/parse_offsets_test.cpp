// Byte offsets of the parsed nodes, checked against the original text: the slice [start, end) of
// each node must be exactly its source, whatever the line ends, front matter, containers or
// masked passes around it.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "markdown/markdown.hpp"
#include "util/utf8.hpp"

namespace ostrel::markdown {
namespace {

// Checks node offsets in two ways. Fixed texts go through describe, which turns each node below
// the root into its kind and source slice, and the whole list is compared with an expected one.
// Odd and generated texts go through expect_well_formed, which knows no expected tree and checks
// bounds, nesting and character boundaries. The generated documents also have their word-only
// nodes compared with the source. Two further tests parse on several threads at once and walk a
// very deeply nested tree.
std::string slice(std::string_view text, const Node& node)
{
    return std::string(text.substr(node.start, node.end - node.start));
}

// "kind <slice>" of every node below the root, in document order.
std::vector<std::string> describe(std::string_view text, const ParseOptions& options = ParseOptions::all_extensions())
{
    // The document lives only inside this function; the result holds copied strings, so callers
    // may compare it freely afterwards.
    const Document document = parse(text, options);
    std::vector<std::string> out;
    // The root is left out, so an expected list begins with the first block, and a node's children
    // follow it directly.
    for (const Node& node : document.descendants(document.root()))
        out.push_back(std::string(node_kind_name(node.kind)) + " <" + slice(text, node) + ">");
    return out;
}

// Every node lies inside its parent, on character boundaries, start <= end.
void expect_well_formed(std::string_view text, const Document& document)
{
    for (const Node& node : document.nodes()) {
        // A failed ASSERT leaves this helper, not the calling test. The two range checks come
        // first so that the boundary checks below get offsets within the text.
        ASSERT_LE(node.start, node.end) << node_kind_name(node.kind);
        ASSERT_LE(node.end, text.size());
        EXPECT_TRUE(utf8::is_char_boundary(text, node.start));
        EXPECT_TRUE(utf8::is_char_boundary(text, node.end));
        // The root has no parent. Comparing each node with its direct parent is enough:
        // containment then carries up through all ancestors.
        if (node.parent != kNoNode) {
            const Node& parent = document.node(node.parent);
            EXPECT_GE(node.start, parent.start);
            EXPECT_LE(node.end, parent.end);
        }
    }
}

TEST(MarkdownOffsets, InlineNodesOnEveryLineOfNestedParagraphs)
{
    // Continuation lines with other indentation than the first, lazy lines, block-quote markers:
    // cmark-gfm counts their columns from the first line; the adapter must not.
    const std::string text = "- a *b\nlazy* d\n\n> q\n> more *c*\nlazy `x\n> y` z\n\npara\n   indented *e*\n\n"
                             "1. x\n   **y\n      z** w\n";
    // A slice is raw source, so whatever a container puts at the start of a line falls into the
    // node that crosses the line end. The break before "more" is "\n> " because of the quote
    // marker, the break before a lazy line is just "\n", and the code span holds the "> " that its
    // content does not.
    const std::vector<std::string> expected = {
        "list <- a *b\nlazy* d>",
        "item <- a *b\nlazy* d>",
        "paragraph <a *b\nlazy* d>",
        "text <a >",
        "emphasis <*b\nlazy*>",
        "text <b>",
        "soft_break <\n>",
        "text <lazy>",
        "text < d>",
        "block_quote <> q\n> more *c*\nlazy `x\n> y` z>",
        "paragraph <q\n> more *c*\nlazy `x\n> y` z>",
        "text <q>",
        "soft_break <\n> >",
        "text <more >",
        "emphasis <*c*>",
        "text <c>",
        "soft_break <\n>",
        "text <lazy >",
        "code <`x\n> y`>",
        "text < z>",
        "paragraph <para\n   indented *e*>",
        "text <para>",
        "soft_break <\n   >",
        "text <indented >",
        "emphasis <*e*>",
        "text <e>",
        "list <1. x\n   **y\n      z** w>",
        "item <1. x\n   **y\n      z** w>",
        "paragraph <x\n   **y\n      z** w>",
        "text <x>",
        "soft_break <\n   >",
        "strong <**y\n      z**>",
        "text <y>",
        "soft_break <\n      >",
        "text <z>",
        "text < w>",
    };
    EXPECT_EQ(describe(text), expected);
}

TEST(MarkdownOffsets, LazyLinesWithBlanksAndReferenceDefinitions)
{
    // A lazy line keeps its leading blanks in cmark-gfm's copy; a paragraph that begins with link
    // reference definitions has its remaining lines numbered from its first line.
    const std::string text = "> - a\n   lazy *x*\n\n[ref]: /url\n  \"title\"\nafter *em*\n\tand `c`\n";
    // The last paragraph's slice still begins at the definition, though its first Text starts two
    // lines further down at "after". The soft break before "and" takes in the tab that indents the
    // line.
    const std::vector<std::string> expected = {
        "block_quote <> - a\n   lazy *x*>",
        "list <- a\n   lazy *x*>",
        "item <- a\n   lazy *x*>",
        "paragraph <a\n   lazy *x*>",
        "text <a>",
        "soft_break <\n   >",
        "text <lazy >",
        "emphasis <*x*>",
        "text <x>",
        "paragraph <[ref]: /url\n  \"title\"\nafter *em*\n\tand `c`>",
        "text <after >",
        "emphasis <*em*>",
        "text <em>",
        "soft_break <\n\t>",
        "text <and >",
        "code <`c`>",
    };
    EXPECT_EQ(describe(text), expected);
}

TEST(MarkdownOffsets, CrLfFrontMatterAndHeadings)
{
    const std::string text = "---\r\ntitle: x\r\n# not a heading\r\n---\r\n# First *one*\r\n\r\nBody `code`\r\n\r\n"
                             "Setext\r\n===\r\nafter\r\n";
    // The front matter's slice ends with the closing dashes and leaves out their CRLF. An
    // underlined heading covers its underline, while its Text child covers just the word.
    const std::vector<std::string> expected = {
        "front_matter <---\r\ntitle: x\r\n# not a heading\r\n--->",
        "heading <# First *one*>",
        "text <First >",
        "emphasis <*one*>",
        "text <one>",
        "paragraph <Body `code`>",
        "text <Body >",
        "code <`code`>",
        "heading <Setext\r\n===>",
        "text <Setext>",
        "paragraph <after>",
        "text <after>",
    };
    EXPECT_EQ(describe(text), expected);
    const Document document = parse(text, ParseOptions::all_extensions());
    // Node 1 is the first block after the root. Unlike the slice, its text has no fences, and the
    // line ends stay CRLF.
    EXPECT_EQ(document.node(1).text, "title: x\r\n# not a heading\r\n");
    expect_well_formed(text, document);
}

TEST(MarkdownOffsets, LoneCarriageReturnsByteOrderMarkAndNulBytes)
{
    // cmark-gfm ends lines at a lone CR too, counts the byte-order mark in its columns and widens
    // each NUL to three bytes.
    const std::string text = "\xEF\xBB\xBF# Bom\r# a" + std::string(1, '\0') + "b *c*\rx";
    // The byte-order mark belongs to no node listed here: the first heading begins at byte 3. Each
    // lone CR ends a line, so the text makes three blocks.
    const std::vector<std::string> expected = {
        "heading <# Bom>",
        "text <Bom>",
        "heading <" + std::string("# a\0b *c*", 9) + ">",
        "text <" + std::string("a\0b ", 4) + ">",
        "emphasis <*c*>",
        "text <c>",
        "paragraph <x>",
        "text <x>",
    };
    EXPECT_EQ(describe(text), expected);
    const Document document = parse(text);
    // Text and slice differ here: the text holds U+FFFD for the NUL and is 6 bytes long, the
    // source 4. The literal is split in two because "b" is a hex digit and would otherwise be read
    // as part of the escape before it.
    EXPECT_EQ(document.node(4).text, "a\xEF\xBF\xBD" "b ");
}

TEST(MarkdownOffsets, CodeSpansCoverTheirBackticks)
{
    // The double run is closed by the next double run, so the single backtick inside is content.
    // The slice must take two backticks on each side here and one for the last span.
    const std::vector<std::string> expected = {
        "paragraph <a ``  b ` `` c `d`>", "text <a >", "code <``  b ` ``>", "text < c >", "code <`d`>",
    };
    EXPECT_EQ(describe("a ``  b ` `` c `d`\n"), expected);
}

TEST(MarkdownOffsets, UnderlinedHeadingFollowedByText)
{
    // cmark-gfm 0.29 reports such a heading as ending on the line after its underline.
    const std::vector<std::string> expected = {
        "heading <Two\nlines\n--->", "text <Two>", "soft_break <\n>", "text <lines>", "paragraph <next>",
        "text <next>",
    };
    EXPECT_EQ(describe("Two\nlines\n---\nnext\n"), expected);
}

TEST(MarkdownOffsets, TablesListsAndBlocks)
{
    const std::string text = "| a | b |\n|---|---|\n| 1 | **2** |\n\n- [x] done\n- [ ] open\n\n```js\nx\n```\n\n"
                             "<div>\nhtml\n</div>\n\n***\n";
    const Document document = parse(text, ParseOptions::all_extensions());
    expect_well_formed(text, document);
    std::vector<std::string> blocks;
    for (const Node* child : document.children(document.root()))
        blocks.push_back(std::string(node_kind_name(child->kind)) + " <" + slice(text, *child) + ">");
    const std::vector<std::string> expected = {
        "table <| a | b |\n|---|---|\n| 1 | **2** |>",
        "list <- [x] done\n- [ ] open>",
        "code_block <```js\nx\n```>",
        "html_block <<div>\nhtml\n</div>>",
        "thematic_break <***>",
    };
    EXPECT_EQ(blocks, expected);

    // The indexes follow the block list checked above: 0 is the table, 1 the task list and 2 the
    // code block.
    const Node& table = *document.children(document.root())[0];
    const auto rows = document.children(table);
    // Two rows from three source lines: the delimiter row makes no node, and the first row is the
    // one marked as header.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0]->header);
    EXPECT_FALSE(rows[1]->header);
    // Second row, second cell, first child: the strong node, found by its slice with the asterisks
    // included.
    EXPECT_EQ(slice(text, *document.children(*document.children(*rows[1])[1])[0]), "**2**");

    const auto items = document.children(*document.children(document.root())[1]);
    ASSERT_EQ(items.size(), 2u);
    // The value is optional, so an unticked box, which is false, can be told apart from an item
    // that carries no value at all.
    EXPECT_EQ(items[0]->task_checked, std::optional<bool>(true));
    EXPECT_EQ(items[1]->task_checked, std::optional<bool>(false));

    const Node& code = *document.children(document.root())[2];
    EXPECT_TRUE(code.fenced);
    EXPECT_EQ(code.info, "js");
    EXPECT_EQ(code.text, "x\n");
}

TEST(MarkdownOffsets, PlainCommonMarkLeavesExtensionsAlone)
{
    const std::string text = "---\ntitle: x\n---\n| a |\n|---|\n~~s~~ 'q'\n# H {#id}\n";
    // With no extensions the metadata fence falls apart by the ordinary rules: the first dashes
    // are a thematic break, and the second ones underline "title: x" into a heading. The table and
    // the strikethrough remain words of one paragraph.
    const std::vector<std::string> expected = {
        "thematic_break <--->",
        "heading <title: x\n--->",
        "text <title: x>",
        "paragraph <| a |\n|---|\n~~s~~ 'q'>",
        "text <| a |>",
        "soft_break <\n>",
        "text <|---|>",
        "soft_break <\n>",
        "text <~~s~~ 'q'>",
        "heading <# H {#id}>",
        "text <H {#id}>",
    };
    EXPECT_EQ(describe(text, ParseOptions{}), expected);
    const Document document = parse(text);
    EXPECT_EQ(document.nodes().back().text, "H {#id}");
}

TEST(MarkdownOffsets, NodesStayWellFormedOnOddInput)
{
    // Covers empty input, blank lines, markers without content, lazy and nested lines, tabs,
    // multi-byte characters, bytes that are not UTF-8, NULs and fences without content. The NUL
    // case gives its length, 10, since the literal alone would be cut at the first NUL.
    const std::vector<std::string> texts = {
        "",
        "\n\n\n",
        "#",
        "# ",
        "> > > > # deep\n> > > > text *x\n> > lazy* y",
        "- a\n  - b\n    - c *d\n      e*",
        "1) x\n\n   ```\n   code\n   ```\n",
        "\t# tab\n\t\tcode\n",
        "[link *text*](http://x \"t\") ![img](y.png) [^1]\n\n[^1]: note *here*\n",
        "a  \nb\\\nc",
        "caf\xC3\xA9 *\xE4\xB8\xAD\xE6\x96\x87*\n\xF0\x9F\x98\x80 `\xC3\xA9`",
        "bad \xFF\xFE utf *x*\n",
        std::string("nul\0\0 *x*\n", 10),
        "\r\n\r\n# h\r\n\r\n",
        "---\n---\n",
        "+++\n+++\n# x",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Each text is parsed twice, with all extensions and with the defaults, because the result
        // of one says nothing about the other.
        expect_well_formed(text, parse(text, ParseOptions::all_extensions()));
        expect_well_formed(text, parse(text));
    }
}

TEST(MarkdownOffsets, ParsesOnManyThreadsAtOnce)
{
    const std::string text = "---\na: 1\n---\n# Title {#id} $x$\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n- [x] *done*\n";
    // Computed before any thread starts, as the reference. The threads just read it, so it needs
    // no lock.
    const std::vector<std::string> expected = describe(text);
    std::vector<std::thread> threads;
    // The threads count mismatches here, and the main thread makes the one assertion after joining
    // them. Eight threads with 50 rounds each make 400 parses.
    std::atomic<int> mismatches{0};
    for (int thread = 0; thread < 8; ++thread)
        threads.emplace_back([&] {
            for (int round = 0; round < 50; ++round)
                if (describe(text) != expected)
                    ++mismatches;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(MarkdownOffsets, DeepNestingIsBuiltAndWalkedWithoutRecursion)
{
    // Ten thousand quote markers nest as many block quotes, and the long asterisk runs nest
    // inlines inside the innermost paragraph. One stack frame per level would make the stack grow
    // with the input.
    const std::string text = std::string(10000, '>') + " deep\n" + std::string(20000, '*') + "x" +
                             std::string(20000, '*');
    const Document document = parse(text, ParseOptions::all_extensions());
    std::size_t enters = 0;
    std::size_t exits = 0;
    // The conditional picks one of the two counters, and the addition then applies to that
    // counter.
    document.walk([&](const Node&, Visit visit) { (visit == Visit::Enter ? enters : exits) += 1; });
    // Each node, the root included, must be entered once and left once.
    EXPECT_EQ(enters, document.nodes().size());
    EXPECT_EQ(exits, enters);
    EXPECT_GT(document.nodes().size(), 10000u);
}

} // namespace
} // namespace ostrel::markdown

namespace ostrel::markdown {
namespace {

// Picks out the nodes whose source can be predicted: lowercase words with single blanks between
// them and none at the ends. "beta gamma" passes, while "x_y", "a  b" and the empty string do not,
// so nodes without text are skipped as well.
bool is_plain_words(const std::string& text)
{
    if (text.empty() || text.front() == ' ' || text.back() == ' ')
        return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        // Reading the character before is in range: a blank at index 0 has already been turned
        // away above.
        if (!((c >= 'a' && c <= 'z') || (c == ' ' && text[index - 1] != ' ')))
            return false;
    }
    return true;
}

// Documents put together from random container prefixes, inline pieces and line ends: every Text
// node made only of words must cover exactly those words in the original text.
TEST(MarkdownOffsets, PlainTextNodesCoverTheirOwnWords)
{
    // The empty prefix is listed twice, so it is drawn for 2 lines in 22 and plain continuation
    // lines come up more often.
    const std::vector<std::string> prefixes = {"",    "",   "> ",     "- ",     "  ",   "1. ",     "   ",   "> > ",
                                               "    ", "\t", "> - ",   "-\t",    ">\t",  "  - ",    "    - ", "\t\t",
                                               "[^1]: ", ">  ", "10) ", " >\t- ", "-   ", "* > "};
    const std::vector<std::string> pieces = {"alpha", "beta gamma", "*em*", "`code`", "**strong**", "[link](u)",
                                             "delta", "# head", "x_y", "&amp;", "~~s~~", "$m$"};
    const std::vector<std::string> ends = {"\n", "\r\n", "\n\n", "\r\n\r\n"};
    // A fixed seed gives the same documents on each run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    const auto next = [&](std::size_t bound) {
        // Unsigned arithmetic wraps at 32 bits by definition. The low 8 bits are dropped before
        // the remainder is taken, as the low bits of such a generator repeat after short periods.
        // The bound must not be 0.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::size_t>((seed >> 8) % bound);
    };
    std::size_t checked = 0;
    for (int round = 0; round < 600; ++round) {
        std::string text;
        const std::size_t lines = 1 + next(8);
        for (std::size_t line = 0; line < lines; ++line) {
            text += prefixes[next(prefixes.size())];
            const std::size_t count = 1 + next(4);
            // One blank between pieces keeps neighbouring words usable: "alpha" and "delta" make
            // "alpha delta", which is_plain_words accepts.
            for (std::size_t piece = 0; piece < count; ++piece)
                text += (piece ? " " : "") + pieces[next(pieces.size())];
            text += ends[next(ends.size())];
        }
        // Each document is parsed with no extensions and then with five of them, since each
        // setting takes a different way through the same text.
        for (const ParseOptions& options : {ParseOptions{}, ParseOptions{.tables = true, .strikethrough = true,
                                                                         .heading_attributes = true,
                                                                         .metadata_blocks = true, .math = true}}) {
            const Document document = parse(text, options);
            expect_well_formed(text, document);
            for (const Node& node : document.nodes()) {
                const std::string source = slice(text, node);
                if (node.kind == NodeKind::Emphasis) {
                    // The length is checked so that a lone "*" cannot count as both the opening
                    // and the closing mark.
                    EXPECT_TRUE(source.size() >= 2 && source.front() == '*' && source.back() == '*')
                        << source << " in:\n" << text;
                }
                if (node.kind == NodeKind::Strong) {
                    EXPECT_TRUE(source.starts_with("**") && source.ends_with("**")) << source << " in:\n" << text;
                }
                // Emphasis and strong nodes are tested before this line, because it filters by the
                // node's own text. Text such as the "&" decoded from "&amp;" is skipped, as it
                // differs from its source by design.
                if (!is_plain_words(node.text))
                    continue;
                if (node.kind == NodeKind::Code) {
                    // The one code piece has single backticks, so exactly one is expected on each
                    // side.
                    EXPECT_EQ(source, "`" + node.text + "`") << "in:\n" << text;
                } else if (node.kind == NodeKind::Text) {
                    ++checked;
                    EXPECT_EQ(source, node.text) << "in:\n" << text;
                }
            }
        }
    }
    // Guards the test itself: if the filter let almost nothing through, the comparisons above
    // would pass without having compared much.
    EXPECT_GT(checked, 1000u);
}

} // namespace
} // namespace ostrel::markdown

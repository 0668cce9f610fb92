// The passes of our own beyond GFM: metadata blocks, heading attribute blocks, math in headings,
// and what smart punctuation does to text.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "markdown/markdown.hpp"

namespace ostrel::markdown {
namespace {

// Parses short Markdown texts with chosen options and checks which nodes come out, what text they
// hold and which bytes of the input they span. Most tests run a table of cases through one loop:
// parse the text, fetch the node of interest with first_of or all_of, compare its fields. Both
// helpers scan the document's flat node list and hand back pointers to its nodes, so each test
// keeps the parsed document in a local variable while it reads them. Absence counts as a result
// too: several tests expect nullptr or an empty list.
const Node* first_of(const Document& document, NodeKind kind)
{
    for (const Node& node : document.nodes())
        if (node.kind == kind)
            return &node;
    return nullptr;
}

// Keeps the order of the node list, which lets a test compare several Math nodes with contents
// written down in source order.
std::vector<const Node*> all_of(const Document& document, NodeKind kind)
{
    std::vector<const Node*> out;
    for (const Node& node : document.nodes())
        if (node.kind == kind)
            out.push_back(&node);
    return out;
}

TEST(MetadataBlock, WhatOpensAndClosesOne)
{
    struct Case {
        std::string text;
        bool front_matter;
        std::string content; // the lines between the fences
    };
    // The third row fixes several rules at once: blanks may follow the opening fence, the content
    // keeps its CRLF, and a line of four dashes closes a block although, as a later row shows, it
    // cannot open one.
    const Case cases[] = {
        {"---\ntitle: x\n---\n# H\n", true, "title: x\n"},
        {"---\ntitle: x\n...\n# H\n", true, "title: x\n"},
        {"---   \r\na: 1\r\n----\r\n", true, "a: 1\r\n"},
        {"+++\nx = 1\n+++\n", true, "x = 1\n"},
        {"+++\nx = 1\n...\n", false, ""},         // "..." closes only "---" blocks
        {"---\n\ntitle: x\n---\n", false, ""},    // a blank line right after the opening
        {"---\n---\n", false, ""},                // an empty block
        {"----\na: 1\n---\n", false, ""},         // four dashes open nothing
        {"---x\na: 1\n---\n", false, ""},
        {" ---\na: 1\n---\n", false, ""},         // only at the very start
        {"---\na: 1\nnever closed\n", false, ""},
        {"\xEF\xBB\xBF---\na: 1\n---\n", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Document document = parse(c.text, ParseOptions::all_extensions());
        const Node* block = first_of(document, NodeKind::FrontMatter);
        // Checks presence and absence alike. A mismatch ends the whole test, so the cases after it
        // do not run.
        ASSERT_EQ(block != nullptr, c.front_matter);
        if (block) {
            // One space or a byte-order mark before the fence is enough to prevent a block, so one
            // that is found must start at byte 0.
            EXPECT_EQ(block->start, 0u);
            EXPECT_EQ(block->text, c.content);
        }
    }
}

TEST(MetadataBlock, ItsLinesMakeNoBlocksAndLaterOffsetsStay)
{
    const std::string text = "---\n# not a heading\n- not a list\n---\n# Real\n";
    const Document document = parse(text, {.metadata_blocks = true});
    const auto headings = all_of(document, NodeKind::Heading);
    ASSERT_EQ(headings.size(), 1u);
    // Offsets count from the start of the whole text, metadata included: the four lines before the
    // heading take 4 + 16 + 13 + 4 = 37 bytes, so it is [37, 43).
    EXPECT_EQ(text.substr(headings[0]->start, headings[0]->end - headings[0]->start), "# Real");
    EXPECT_EQ(first_of(document, NodeKind::List), nullptr);
}

TEST(HeadingAttributes, BlockIsCutFromTheTextAndKept)
{
    struct Case {
        std::string line;
        std::string text;
        std::optional<std::string> attributes;
    };
    // The results read as if the block went first and the closing run after it: "## Title ##
    // {#id}" becomes "## Title ##" and then "Title". A ">" or a backslash inside the braces leaves
    // the whole block in the text.
    const Case cases[] = {
        {"# Title {#custom .cls}", "Title", "#custom .cls"},
        {"# Title {#custom}   ", "Title", "#custom"},
        {"## Title ## {#id}", "Title", "#id"},            // the closing run before the block goes too
        {"# Title {#id} ##", "Title {#id}", std::nullopt}, // a block is only looked for at the line's end
        {"# {#only}", "", "#only"},
        {"# a {b} c", "a {b} c", std::nullopt},
        {"# a {x>y}", "a {x>y}", std::nullopt},
        {"# a {x\\y}", "a {x\\y}", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Document document = parse(c.line + "\n", ParseOptions::all_extensions());
        const Node* heading = first_of(document, NodeKind::Heading);
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(plain_text(document, *heading), c.text);
        EXPECT_EQ(heading->attributes, c.attributes);
        EXPECT_EQ(heading->start, 0u);
        // The node still spans what was cut: "# Title {#custom}   " ends at 20, which counts the
        // block's 9 bytes and the 3 blanks after it.
        EXPECT_EQ(heading->end, c.line.size());
    }
}

TEST(HeadingAttributes, OffOrInAParagraphNothingIsCut)
{
    // Math is on and heading_attributes is not, so this also shows that one heading extension does
    // not bring in the other.
    const Document off = parse("# Title {#id}\n", {.math = true});
    EXPECT_EQ(plain_text(off, *first_of(off, NodeKind::Heading)), "Title {#id}");
    const Document paragraph = parse("Title {#id}\n", ParseOptions::all_extensions());
    EXPECT_EQ(plain_text(paragraph, *first_of(paragraph, NodeKind::Paragraph)), "Title {#id}");
}

TEST(MathInHeadings, SpansBecomeMathNodes)
{
    struct Case {
        std::string line;
        std::string text;                  // the heading's plain text
        std::vector<std::string> math;     // the Math nodes' contents, in order
    };
    // In the "Inner" row the first escaped dollar opens nothing and the second does not close the
    // span, so the math is everything between the two bare dollars. The node's text keeps the
    // backslash, while the plain text around it shows a bare "$". In the last row the attribute
    // block is cut, but the blank after the math stays in neither node.
    const Case cases[] = {
        {"# Sum $x^2$ and $$y$$ end", "Sum  and  end", {"x^2", "y"}},
        {"# Ends in math $a+b$", "Ends in math ", {"a+b"}},
        {"# Price $5 and $10", "Price $5 and $10", {}},        // closing "$" after white space
        {"# From $5-$10", "From $5-$10", {}},                  // closing "$" before a digit
        {"# Not $ math$", "Not $ math$", {}},                  // opening "$" before white space
        {"# Escaped \\$a$ here", "Escaped $a$ here", {}},
        {"# Code `$a$` stays", "Code $a$ stays", {}},
        {"# Empty $$$$", "Empty $$$$", {}},
        {"# Inner \\$ $a\\$b$", "Inner $ ", {"a\\$b"}},
        {"# Math $x$ {#id}", "Math ", {"x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Document document = parse(c.line + "\n", ParseOptions::all_extensions());
        const Node* heading = first_of(document, NodeKind::Heading);
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(plain_text(document, *heading), c.text);
        std::vector<std::string> math;
        for (const Node* node : all_of(document, NodeKind::Math)) {
            math.push_back(node->text);
            // The heading starts the text, so offsets into the parsed document are also offsets
            // into the line. In the first row "$x^2$" is [6, 11).
            const std::string source = c.line.substr(node->start, node->end - node->start);
            // Rebuilds the source from the node: "$$y$$" has display set and the text "y". This
            // works for escaped dollars too, because the text is the raw content.
            EXPECT_EQ(source, (node->display ? "$$" : "$") + node->text + (node->display ? "$$" : "$"));
        }
        EXPECT_EQ(math, c.math);
    }
}

TEST(MathInHeadings, TextAroundMathKeepsItsOffsets)
{
    // Two lines stand before the heading so that a position within the line differs from one in
    // the text: "A " is [6, 8), "$m$" is [8, 11) and " B" is [11, 13).
    const std::string text = "x\n\n## A $m$ B\n";
    const Document document = parse(text, ParseOptions::all_extensions());
    const Node* heading = first_of(document, NodeKind::Heading);
    std::vector<std::string> pieces;
    for (const Node* child : document.children(*heading))
        pieces.push_back(std::string(node_kind_name(child->kind)) + " <" +
                         text.substr(child->start, child->end - child->start) + ">");
    EXPECT_EQ(pieces, (std::vector<std::string>{"text <A >", "math <$m$>", "text < B>"}));
}

TEST(MathInHeadings, ParagraphsAndMathOffAreLeftAlone)
{
    const Document paragraph = parse("a $x$ b\n", ParseOptions::all_extensions());
    EXPECT_EQ(first_of(paragraph, NodeKind::Math), nullptr);
    const Document off = parse("# a $x$ b\n", {.heading_attributes = true});
    EXPECT_EQ(plain_text(off, *first_of(off, NodeKind::Heading)), "a $x$ b");
}

TEST(SmartPunctuation, QuotesDashesAndEllipses)
{
    const Document smart = parse("It's \"x\" -- y --- z...\n", {.smart_punctuation = true});
    EXPECT_EQ(plain_text(smart, smart.root()), "It\u2019s \u201Cx\u201D \u2013 y \u2014 z\u2026");
    const Document plain = parse("It's \"x\" -- y\n");
    EXPECT_EQ(plain_text(plain, plain.root()), "It's \"x\" -- y");
}

TEST(PlainText, TakesTextAndCodeOnly)
{
    // Tags add nothing, but the "d" between them is ordinary text. A link gives its label and an
    // image its alternative text, not their destinations "f" and "h".
    const Document document =
        parse("# A *b* `c` <span>d</span> [e](f) ![g](h)\n", ParseOptions::all_extensions());
    EXPECT_EQ(plain_text(document, *first_of(document, NodeKind::Heading)), "A b c d e g");
}

TEST(Links, DestinationAndTitle)
{
    const Document document = parse("[a](http://x.test/p \"T\") ![i](img.png)\n");
    const Node* link = first_of(document, NodeKind::Link);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->destination, "http://x.test/p");
    EXPECT_EQ(link->title, "T");
    EXPECT_EQ(first_of(document, NodeKind::Image)->destination, "img.png");
}

} // namespace
} // namespace ostrel::markdown

namespace ostrel::markdown {
namespace {

TEST(FootnoteDefinitions, StayWhereTheyStandReferencedOrNot)
{
    // cmark-gfm by itself moves referenced definitions to the end of the document and drops
    // unreferenced ones. Here [^a] has no reference and [^b] is followed by another paragraph, so
    // either change would alter the list.
    const std::string text = "Text[^b].\n\n[^a]: Unused.\n\nMiddle.\n\n[^b]: Used.\n\nEnd.\n";
    const Document document = parse(text, ParseOptions::all_extensions());
    std::vector<std::string> blocks;
    for (const Node* child : document.children(document.root()))
        blocks.push_back(std::string(node_kind_name(child->kind)) + " <" +
                         text.substr(child->start, child->end - child->start) + ">");
    EXPECT_EQ(blocks, (std::vector<std::string>{"paragraph <Text[^b].>", "footnote_definition <[^a]: Unused.>",
                                                "paragraph <Middle.>", "footnote_definition <[^b]: Used.>",
                                                "paragraph <End.>"}));
}

} // namespace
} // namespace ostrel::markdown

// The HTML writer over cmark-gfm. A heading with an attribute block is written as the adapter's
// parse reads it: with the block masked by spaces, so the heading's text is what stood before the
// block. Its tag is then written by us: the heading node is replaced by a custom block (which
// writes nothing itself) holding a custom inline whose opening and closing texts are the tag with
// its attributes and the closing tag, around the heading's inline nodes. That gives the bytes the
// writer gives a heading ("<h2 ...>text</h2>" and a line feed); a custom block's own texts would
// have been followed by a line feed inside the tag.
//
// The masked headings' inline nodes come from one parse of their masked lines alone, a blank line
// between each two: the inlines of a "#" heading depend on nothing but its line, except a
// reference link, whose definition may stand anywhere in the document. A heading line with a "["
// in it therefore sends the whole text through a second parse with every block masked, as the
// adapter's parse does. A heading whose line holds no character of markup at all needs no parse:
// its one text node loses the block. So a document with many such headings is parsed about once,
// not twice.
//
// Every tree of one render, and every node made for it, lives in one arena (cmark_arena.hpp), which
// goes when the page is written: the nodes taken out of the tree need no freeing, and the text of
// an inline node, which may be a view into its parse's buffers, stays valid while it is written.

#include "markdown/render_html.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include <cmark-gfm.h>

#include "markdown/cmark_passes.hpp"
#include "util/html_text_escape.hpp"
#include "util/str_cat.hpp"

namespace ostrel::markdown {
namespace {

using detail::ByteRange;
using detail::CmarkArena;
using detail::LineMap;

// "<h2 id=\"x\" class=\"a b\" k=\"v\">" from the inside of "{#x .a .b k=v}".
std::string opening_tag(int level, std::string_view inside)
{
    std::optional<std::string_view> id;
    std::vector<std::string_view> classes;
    std::vector<std::pair<std::string_view, std::string_view>> others;
    for (std::size_t pos = 0; pos < inside.size();) {
        if (inside[pos] == ' ' || inside[pos] == '\t') {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < inside.size() && inside[end] != ' ' && inside[end] != '\t')
            ++end;
        const std::string_view word = inside.substr(pos, end - pos);
        pos = end;
        if (word.starts_with('#')) {
            if (word.size() > 1)
                id = word.substr(1);
        } else if (word.starts_with('.')) {
            if (word.size() > 1)
                classes.push_back(word.substr(1));
        } else if (const std::size_t equals = word.find('='); equals != std::string_view::npos) {
            if (equals > 0)
                others.emplace_back(word.substr(0, equals), word.substr(equals + 1));
        } else {
            others.emplace_back(word, std::string_view());
        }
    }
    std::string tag = str_cat("<h", level);
    if (id) {
        tag.append(" id=\"");
        append_html_escaped(tag, *id);
        tag.push_back('"');
    }
    if (!classes.empty()) {
        tag.append(" class=\"");
        for (std::size_t class_idx = 0; class_idx < classes.size(); ++class_idx) {
            if (class_idx > 0)
                tag.push_back(' ');
            append_html_escaped(tag, classes[class_idx]);
        }
        tag.push_back('"');
    }
    for (const auto& [name, value] : others) {
        tag.push_back(' ');
        append_html_escaped(tag, name);
        tag.append("=\"");
        append_html_escaped(tag, value);
        tag.push_back('"');
    }
    tag.push_back('>');
    return tag;
}

// A "#" heading of the tree with an attribute block, by the offset of its first "#".
struct AttributedHeading {
    cmark_node* node = nullptr;
    std::size_t start = 0;
    std::size_t line_end = 0;
    ByteRange content; // the heading's text without the block
    ByteRange block;
};

// The blocks that hold blocks: a heading stands nowhere else (never in a table, never among
// inlines), so the walk for headings reads no other node's children.
bool may_hold_headings(cmark_node* node)
{
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_DOCUMENT:
    case CMARK_NODE_BLOCK_QUOTE:
    case CMARK_NODE_LIST:
    case CMARK_NODE_ITEM:
    case CMARK_NODE_FOOTNOTE_DEFINITION: return true;
    default: return false;
    }
}

// Where a heading's line is: found going forward from the last heading, since the headings come
// in document order, when every line of the text ends with LF and it holds no NUL (cmark-gfm
// counts a NUL as three bytes); else through the map of every line.
class HeadingLineFinder {
public:
    explicit HeadingLineFinder(std::string_view text) : m_text(text)
    {
        if (text.find('\r') != std::string_view::npos || text.find('\0') != std::string_view::npos)
            m_lines.emplace(text);
    }

    // The offset of cmark-gfm's (line, column) and the end of that line's content.
    std::pair<std::size_t, std::size_t> locate(int line, int column)
    {
        if (m_lines) {
            const std::size_t start = m_lines->offset(line, column);
            return {start, m_lines->content_end(m_lines->line_of(start))};
        }
        while (m_line < line && m_line_start < m_text.size()) {
            const std::size_t line_feed = m_text.find('\n', m_line_start);
            m_line_start = line_feed == std::string_view::npos ? m_text.size() : line_feed + 1;
            ++m_line;
        }
        std::size_t line_end = m_text.find('\n', m_line_start);
        if (line_end == std::string_view::npos)
            line_end = m_text.size();
        return {std::min(m_line_start + static_cast<std::size_t>(std::max(column, 1) - 1), line_end), line_end};
    }

private:
    std::string_view m_text;
    std::optional<LineMap> m_lines;
    int m_line = 1;
    std::size_t m_line_start = 0;
};

// The headings of `root` whose line ends with an attribute block, in document order.
std::vector<AttributedHeading> attributed_headings(cmark_node* root, std::string_view text)
{
    std::vector<AttributedHeading> found;
    HeadingLineFinder finder(text);
    cmark_node* node = cmark_node_first_child(root);
    while (node) {
        if (cmark_node_get_type(node) == CMARK_NODE_HEADING) {
            const detail::RawPosition raw = detail::raw_position(node);
            const auto [start, line_end] = finder.locate(raw.start_line, raw.start_column);
            const auto heading = detail::read_atx_heading_line(text, start, line_end, true);
            if (heading && heading->attribute_block)
                found.push_back({node, start, line_end, heading->content, *heading->attribute_block});
        }
        if (cmark_node* child = may_hold_headings(node) ? cmark_node_first_child(node) : nullptr) {
            node = child;
            continue;
        }
        while (node && node != root && !cmark_node_next(node))
            node = cmark_node_parent(node);
        node = node && node != root ? cmark_node_next(node) : nullptr;
    }
    return found;
}

// Puts the custom block and inline with the heading's tags where `heading` stood, holding the
// inline nodes of `inlines_of` (the heading itself or its twin from another parse of the same
// arena); `heading` leaves the tree.
void write_heading_tag(cmark_node* heading, cmark_node* inlines_of, std::string_view text, ByteRange block)
{
    const int level = cmark_node_get_heading_level(heading);
    const std::string open = opening_tag(level, text.substr(block.start + 1, block.end - block.start - 2));
    const std::string close = str_cat("</h", level, ">");
    // Of the tree's arena: cmark-gfm links only nodes of one allocator.
    cmark_node* wrapper = cmark_node_new_with_mem(CMARK_NODE_CUSTOM_BLOCK, CmarkArena::mem());
    cmark_node* tag = cmark_node_new_with_mem(CMARK_NODE_CUSTOM_INLINE, CmarkArena::mem());
    cmark_node_set_on_enter(tag, open.c_str());
    cmark_node_set_on_exit(tag, close.c_str());
    while (cmark_node* child = cmark_node_first_child(inlines_of)) {
        cmark_node_unlink(child);
        cmark_node_append_child(tag, child);
    }
    cmark_node_append_child(wrapper, tag);
    cmark_node_replace(heading, wrapper);
}

// True when the heading's text and block hold no character that could start markup, an escape or
// an entity: cmark-gfm then gives the whole line one text node, and without the block the text
// is its content alone, so no parse is needed to take the block off.
bool is_plain_heading_line(std::string_view text, const AttributedHeading& heading)
{
    const std::string_view line = text.substr(heading.content.start, heading.block.end - heading.content.start);
    // cmark-gfm reads a NUL as U+FFFD, which a text node's literal would not show.
    static constexpr std::string_view kMarkup("*_~`[]!<&\\\0", 11);
    return line.find_first_of(kMarkup) == std::string_view::npos;
}

void append_rendered(cmark_node* root, std::string& out)
{
    // The page is the caller's, so it is written with malloc, not into the arena.
    cmark_mem* malloc_mem = cmark_get_default_mem_allocator();
    char* rendered = cmark_render_html_with_mem(root, CMARK_OPT_UNSAFE, nullptr, malloc_mem);
    out.append(rendered);
    malloc_mem->free(rendered);
}

std::string masked_copy(std::string_view text, std::size_t from, std::size_t to, ByteRange block)
{
    std::string copy(text.substr(from, to - from));
    detail::mask(copy, {block.start - from, block.end - from}, ' ');
    return copy;
}

} // namespace

void append_html(std::string_view text, const HtmlRenderOptions& html, std::string& out)
{
    const ParseOptions options{.tables = html.tables,
                               .strikethrough = html.strikethrough,
                               .task_lists = html.task_lists,
                               .heading_attributes = html.heading_attributes};
    CmarkArena arena;
    cmark_node* tree = detail::run_cmark(text, options, CMARK_OPT_UNSAFE, arena);
    if (html.heading_attributes && text.find('{') != std::string_view::npos) {
        std::vector<AttributedHeading> headings = attributed_headings(tree, text);
        const bool any_reference = std::any_of(headings.begin(), headings.end(), [&](const AttributedHeading& heading) {
            return text.substr(heading.start, heading.block.start - heading.start).find('[') != std::string_view::npos;
        });
        if (any_reference) {
            std::string masked(text);
            for (const AttributedHeading& heading : headings)
                detail::mask(masked, heading.block, ' ');
            tree = detail::run_cmark(masked, options, CMARK_OPT_UNSAFE, arena);
            // Masking within heading lines leaves every block where it was.
            headings = attributed_headings(tree, text);
            for (const AttributedHeading& heading : headings)
                write_heading_tag(heading.node, heading.node, text, heading.block);
        } else if (!headings.empty()) {
            std::vector<AttributedHeading> parsed_alone;
            std::string alone;
            for (const AttributedHeading& heading : headings) {
                cmark_node* only = cmark_node_first_child(heading.node);
                if (is_plain_heading_line(text, heading) && only && !cmark_node_next(only) &&
                    cmark_node_get_type(only) == CMARK_NODE_TEXT) {
                    const std::string content(
                        text.substr(heading.content.start, heading.content.end - heading.content.start));
                    cmark_node_set_literal(only, content.c_str());
                    write_heading_tag(heading.node, heading.node, text, heading.block);
                    continue;
                }
                parsed_alone.push_back(heading);
                alone.append(masked_copy(text, heading.start, heading.line_end, heading.block));
                alone.append("\n\n");
            }
            headings = std::move(parsed_alone);
            // The other masked lines, a blank line between each two, parsed as one text: each
            // stays a heading of its own, in the same order.
            if (headings.empty())
                return append_rendered(tree, out);
            cmark_node* lines_tree = detail::run_cmark(alone, options, CMARK_OPT_UNSAFE, arena);
            std::vector<cmark_node*> twins;
            for (cmark_node* twin = cmark_node_first_child(lines_tree); twin; twin = cmark_node_next(twin))
                twins.push_back(twin);
            // Always one heading per line; anything else leaves the headings as parsed.
            if (twins.size() == headings.size())
                for (std::size_t heading_idx = 0; heading_idx < headings.size(); ++heading_idx)
                    write_heading_tag(headings[heading_idx].node, twins[heading_idx], text,
                                      headings[heading_idx].block);
        }
    }
    append_rendered(tree, out);
}

std::string render_html(std::string_view text, const HtmlRenderOptions& options)
{
    std::string out;
    append_html(text, options, out);
    return out;
}

} // namespace ostrel::markdown

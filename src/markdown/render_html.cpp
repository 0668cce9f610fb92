// The HTML writer over cmark-gfm. A heading with an attribute block is parsed as the adapter's
// parse does it: the block is masked with spaces and the text parsed again, so the heading's text
// is what stood before the block. Its tag is then written by us: the heading node is replaced by
// a custom block (which writes nothing itself) holding a custom inline whose opening and closing
// texts are the tag with its attributes and the closing tag, around the heading's inline nodes.
// That gives the bytes the writer gives a heading ("<h2 ...>text</h2>" and a line feed); a custom
// block's own texts would have been followed by a line feed inside the tag. The heading nodes
// taken out are kept until the page is written, since their inline nodes' texts point into them.

#include "markdown/render_html.hpp"

#include <cstdlib>
#include <optional>
#include <vector>

#include <cmark-gfm.h>

#include "markdown/cmark_passes.hpp"
#include "util/str_cat.hpp"

namespace ostrel::markdown {
namespace {

using detail::ByteRange;
using detail::CmarkIterFree;
using detail::CmarkTree;
using detail::HeadingPasses;
using detail::LineMap;

void append_attribute_escaped(std::string& out, std::string_view value)
{
    for (const char c : value) {
        switch (c) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        case '"': out.append("&quot;"); break;
        default: out.push_back(c);
        }
    }
}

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
        append_attribute_escaped(tag, *id);
        tag.push_back('"');
    }
    if (!classes.empty()) {
        tag.append(" class=\"");
        for (std::size_t class_idx = 0; class_idx < classes.size(); ++class_idx) {
            if (class_idx > 0)
                tag.push_back(' ');
            append_attribute_escaped(tag, classes[class_idx]);
        }
        tag.push_back('"');
    }
    for (const auto& [name, value] : others) {
        tag.push_back(' ');
        append_attribute_escaped(tag, name);
        tag.append("=\"");
        append_attribute_escaped(tag, value);
        tag.push_back('"');
    }
    tag.push_back('>');
    return tag;
}

// Returns the heading nodes taken out of the tree. They must outlive the rendering: the text of
// an inline node may be a view into its block's buffer.
std::vector<CmarkTree> write_heading_tags(cmark_node* root, std::string_view text, const LineMap& lines,
                                          const HeadingPasses& passes)
{
    std::vector<std::pair<cmark_node*, ByteRange>> headings;
    {
        std::unique_ptr<cmark_iter, CmarkIterFree> iter(cmark_iter_new(root));
        for (cmark_event_type event; (event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;) {
            cmark_node* node = cmark_iter_get_node(iter.get());
            if (event != CMARK_EVENT_ENTER || cmark_node_get_type(node) != CMARK_NODE_HEADING)
                continue;
            const detail::RawPosition raw = detail::raw_position(node);
            const auto found = passes.find(lines.offset(raw.start_line, raw.start_column));
            if (found != passes.end() && found->second.attribute_block)
                headings.emplace_back(node, *found->second.attribute_block);
        }
    }
    std::vector<CmarkTree> replaced;
    for (const auto& [heading, block] : headings) {
        const int level = cmark_node_get_heading_level(heading);
        const std::string open = opening_tag(level, text.substr(block.start + 1, block.end - block.start - 2));
        const std::string close = str_cat("</h", level, ">");
        cmark_node* wrapper = cmark_node_new(CMARK_NODE_CUSTOM_BLOCK);
        cmark_node* tag = cmark_node_new(CMARK_NODE_CUSTOM_INLINE);
        cmark_node_set_on_enter(tag, open.c_str());
        cmark_node_set_on_exit(tag, close.c_str());
        while (cmark_node* child = cmark_node_first_child(heading)) {
            cmark_node_unlink(child);
            cmark_node_append_child(tag, child);
        }
        cmark_node_append_child(wrapper, tag);
        cmark_node_replace(heading, wrapper);
        replaced.emplace_back(heading);
    }
    return replaced;
}

} // namespace

std::string render_html(std::string_view text, const HtmlRenderOptions& html)
{
    const ParseOptions options{.tables = html.tables,
                               .strikethrough = html.strikethrough,
                               .task_lists = html.task_lists,
                               .heading_attributes = html.heading_attributes};
    CmarkTree tree = detail::run_cmark(text, options, CMARK_OPT_UNSAFE);
    std::vector<CmarkTree> replaced_headings;
    if (html.heading_attributes && text.find('{') != std::string_view::npos) {
        const LineMap lines(text);
        const HeadingPasses passes = detail::find_heading_passes(tree.get(), text, lines, options);
        if (!passes.empty()) {
            std::string masked(text);
            for (const auto& [start, pass] : passes)
                if (pass.attribute_block)
                    detail::mask(masked, *pass.attribute_block, ' ');
            tree = detail::run_cmark(masked, options, CMARK_OPT_UNSAFE);
            replaced_headings = write_heading_tags(tree.get(), text, lines, passes);
        }
    }
    char* rendered = cmark_render_html(tree.get(), CMARK_OPT_UNSAFE, nullptr);
    std::string out(rendered);
    cmark_get_default_mem_allocator()->free(rendered);
    return out;
}

} // namespace ostrel::markdown

// The adapter over cmark-gfm.
//
// A parse runs in up to three steps:
// 1. The source is copied and a leading metadata block (when switched on) is masked: every byte of
//    it but the line ends becomes a space, so cmark-gfm sees blank lines of the same length and
//    every later line keeps its number and columns.
// 2. cmark-gfm parses the copy. When heading attributes or math are switched on, each "#" heading
//    line of the result is read from the source (atx_heading_line.hpp); a trailing attribute block
//    is masked with spaces (so that cmark-gfm then also finds a closing "#" run before it) and each
//    math span with the byte 0x1F, which cmark-gfm passes through as plain text. If anything was
//    masked, the copy is parsed again. Masking inside one heading line cannot change how any line
//    is split into blocks, so the second tree has the same blocks.
// 3. The cmark-gfm tree is turned into a `Document`, with positions made into byte offsets of the
//    original text (line_map.hpp) and repaired where cmark-gfm 0.29 reports them wrongly:
//    - on the second and later lines of a paragraph, cmark-gfm counts inline columns in its own
//      copy of the line, which starts where its container checks left off (after "> " markers
//      and list indentation, then after the blanks, or, for a lazy line, before them) and adds
//      the first line's start column; the adapter replays those checks to find where each copy
//      starts in the original line;
//    - a paragraph that begins with link reference definitions has the rest of its lines
//      numbered as if they started on its first line; they are moved down by the lines the
//      definitions took;
//    - a code span is reported without its backticks (and with a wrong end when it spans lines):
//      its range is taken from its opening backtick run to the matching closing run;
//    - an underlined heading that is followed by more text is reported to end on the line after
//      its underline: it ends with its underline line;
//    - line breaks carry no position: each covers the source between its neighbours.
//    A run of 0x1F in a heading's text becomes the Math nodes masked there, with the text before
//    and after it as Text nodes.

#include "markdown/markdown.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
// The parser's own node layout, for what its API does not tell: a list item's content indent and
// whether a heading is underlined. The layout is that of the packaged 0.29 release.
#include <cmark-gfm/node.h>

#include "markdown/atx_heading_line.hpp"
#include "markdown/cmark_passes.hpp"
#include "markdown/line_map.hpp"
#include "markdown/math_spans.hpp"
#include "markdown/metadata_block.hpp"
#include "util/utf8.hpp"

namespace ostrel::markdown {
namespace {

using detail::ByteRange;
using detail::CmarkIterFree;
using detail::CmarkTree;
using detail::HeadingPass;
using detail::HeadingPasses;
using detail::kMathMask;
using detail::LineMap;
using detail::MathSpan;
using detail::RawPosition;
using detail::find_heading_passes;
using detail::mask;
using detail::raw_position;
using detail::run_cmark;

// What a continuation line of a paragraph must begin with to stay inside the paragraph's
// containers, as the parser checks it line by line.
struct ContainerPrefix {
    enum class Kind : std::uint8_t { BlockQuote, Indent } kind = Kind::Indent;
    int width = 0; // Indent: the columns a list item's content (or a footnote's) is indented by
};

// Where cmark-gfm's copy of a continuation line begins in the original line: the inline columns
// it reports count bytes of that copy. `pad` spaces stand first in the copy when a tab was only
// partly taken by the containers' indentation.
struct LineBase {
    std::size_t byte = 0;
    std::size_t pad = 0;
    bool partial_tab = false;
};

// Where an inline node's columns count from: the leaf block that holds it.
struct InlineContext {
    int line = 0;
    int column = 0;
    std::vector<ContainerPrefix> prefixes; // outermost first
    std::map<int, LineBase> bases;         // by line, filled on first use
    // Lines taken by link reference definitions at the block's start: cmark-gfm numbers the
    // remaining lines as if they began on the block's first line.
    int line_shift = 0;
};

class Converter {
public:
    Converter(std::string_view text, const LineMap& lines, const HeadingPasses& passes)
        : m_text(text), m_lines(lines), m_passes(passes)
    {
        Node root;
        root.kind = NodeKind::Document;
        root.start = 0;
        root.end = text.size();
        m_nodes.push_back(std::move(root));
        m_last_child.push_back(kNoNode);
        m_stack.push_back(0);
    }

    void add_front_matter(const detail::MetadataBlock& block)
    {
        Node node;
        node.kind = NodeKind::FrontMatter;
        node.start = 0;
        node.end = block.end;
        node.text = std::string(m_text.substr(block.content_start, block.content_end - block.content_start));
        node.content_start = block.content_start;
        add_leaf(std::move(node));
    }

    Document convert(cmark_node* root)
    {
        // A node is large and a long document has hundreds of thousands: growing the vector step
        // by step would move every node again at each step, into freshly mapped memory.
        const std::size_t count = m_nodes.size() + count_nodes(root);
        m_nodes.reserve(count);
        m_last_child.reserve(count);
        std::unique_ptr<cmark_iter, CmarkIterFree> iter(cmark_iter_new(root));
        for (cmark_event_type event; (event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;) {
            cmark_node* node = cmark_iter_get_node(iter.get());
            if (node == root)
                continue;
            if (event == CMARK_EVENT_ENTER)
                enter(node);
            else if (event == CMARK_EVENT_EXIT)
                exit();
        }
        m_nodes[0].subtree_end = static_cast<NodeIndex>(m_nodes.size());
        for (Node& node : m_nodes) {
            node.start = utf8::floor_char_boundary(m_text, node.start);
            node.end = std::max(node.start, utf8::ceil_char_boundary(m_text, node.end));
        }
        return Document(std::move(m_nodes));
    }

private:
    // The nodes under `root`, which become one node each (a heading's text with masked math may
    // become a few more).
    static std::size_t count_nodes(cmark_node* root)
    {
        std::size_t count = 0;
        std::unique_ptr<cmark_iter, CmarkIterFree> iter(cmark_iter_new(root));
        for (cmark_event_type event; (event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;)
            if (event == CMARK_EVENT_ENTER)
                ++count;
        return count;
    }

    static bool is_cmark_leaf(cmark_node_type type)
    {
        switch (type) {
        case CMARK_NODE_HTML_BLOCK:
        case CMARK_NODE_THEMATIC_BREAK:
        case CMARK_NODE_CODE_BLOCK:
        case CMARK_NODE_TEXT:
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
        case CMARK_NODE_CODE:
        case CMARK_NODE_HTML_INLINE:
            return true;
        default:
            return false;
        }
    }

    static std::string literal(cmark_node* node)
    {
        const char* text = cmark_node_get_literal(node);
        return text ? std::string(text) : std::string();
    }

    static NodeKind kind_of(cmark_node* node)
    {
        const std::string_view name = cmark_node_get_type_string(node);
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_BLOCK_QUOTE: return NodeKind::BlockQuote;
        case CMARK_NODE_LIST: return NodeKind::List;
        case CMARK_NODE_ITEM: return NodeKind::Item;
        case CMARK_NODE_CODE_BLOCK: return NodeKind::CodeBlock;
        case CMARK_NODE_HTML_BLOCK: return NodeKind::HtmlBlock;
        case CMARK_NODE_PARAGRAPH: return NodeKind::Paragraph;
        case CMARK_NODE_HEADING: return NodeKind::Heading;
        case CMARK_NODE_THEMATIC_BREAK: return NodeKind::ThematicBreak;
        case CMARK_NODE_FOOTNOTE_DEFINITION: return NodeKind::FootnoteDefinition;
        case CMARK_NODE_TEXT: return NodeKind::Text;
        case CMARK_NODE_SOFTBREAK: return NodeKind::SoftBreak;
        case CMARK_NODE_LINEBREAK: return NodeKind::LineBreak;
        case CMARK_NODE_CODE: return NodeKind::Code;
        case CMARK_NODE_HTML_INLINE: return NodeKind::HtmlInline;
        case CMARK_NODE_EMPH: return NodeKind::Emphasis;
        case CMARK_NODE_STRONG: return NodeKind::Strong;
        case CMARK_NODE_LINK: return NodeKind::Link;
        case CMARK_NODE_IMAGE: return NodeKind::Image;
        case CMARK_NODE_FOOTNOTE_REFERENCE: return NodeKind::FootnoteReference;
        default: break;
        }
        // The extensions' node types are numbered at registration; their names are fixed.
        if (name == "table")
            return NodeKind::Table;
        if (name == "table_header" || name == "table_row")
            return NodeKind::TableRow;
        if (name == "table_cell")
            return NodeKind::TableCell;
        if (name == "strikethrough")
            return NodeKind::Strikethrough;
        if (name == "tasklist")
            return NodeKind::Item;
        return (cmark_node_get_type(node) & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_INLINE ? NodeKind::Text
                                                                                           : NodeKind::Paragraph;
    }

    void enter(cmark_node* cmark)
    {
        const cmark_node_type type = cmark_node_get_type(cmark);
        Node node;
        node.kind = kind_of(cmark);
        const RawPosition raw = raw_position(cmark);
        const bool is_inline = !is_block(node.kind);

        if (is_inline && m_context && raw.start_line != 0) {
            const auto [start, end] = inline_range(raw);
            node.start = start;
            node.end = end;
        } else if (!is_inline) {
            node.start = m_lines.offset(raw.start_line, raw.start_column);
            node.end = block_end(raw);
        }

        switch (node.kind) {
        case NodeKind::Heading: {
            node.level = static_cast<std::uint8_t>(cmark_node_get_heading_level(cmark));
            node.setext = cmark->as.heading.setext;
            if (!node.setext)
                node.end = m_lines.content_end(raw.start_line);
            if (const auto pass = m_passes.find(node.start); pass != m_passes.end()) {
                if (const auto& block = pass->second.attribute_block)
                    node.attributes = std::string(m_text.substr(block->start + 1, block->end - block->start - 2));
                m_pending_math.assign(pass->second.math.begin(), pass->second.math.end());
            }
            break;
        }
        case NodeKind::List:
            node.ordered = cmark_node_get_list_type(cmark) == CMARK_ORDERED_LIST;
            node.list_start = static_cast<std::uint32_t>(std::max(0, cmark_node_get_list_start(cmark)));
            node.tight = cmark_node_get_list_tight(cmark) != 0;
            break;
        case NodeKind::Item:
            if (std::string_view(cmark_node_get_type_string(cmark)) == "tasklist")
                node.task_checked = cmark_gfm_extensions_get_tasklist_item_checked(cmark);
            break;
        case NodeKind::CodeBlock: {
            int length = 0;
            int offset = 0;
            char fence_char = 0;
            node.fenced = cmark_node_get_fenced(cmark, &length, &offset, &fence_char) != 0;
            if (const char* info = cmark_node_get_fence_info(cmark))
                node.info = info;
            node.text = literal(cmark);
            break;
        }
        case NodeKind::TableRow:
            node.header = std::string_view(cmark_node_get_type_string(cmark)) == "table_header";
            break;
        case NodeKind::Link:
        case NodeKind::Image:
            if (const char* url = cmark_node_get_url(cmark))
                node.destination = url;
            if (const char* title = cmark_node_get_title(cmark))
                node.title = title;
            break;
        case NodeKind::Code:
            node.text = literal(cmark);
            widen_code_span(node);
            break;
        case NodeKind::Text:
        case NodeKind::HtmlBlock:
        case NodeKind::HtmlInline:
        case NodeKind::FootnoteReference:
            node.text = literal(cmark);
            break;
        case NodeKind::FootnoteDefinition: {
            node.text = literal(cmark);
            // cmark-gfm starts the block at its content; it begins with its "[^label]:" marker.
            const std::size_t line_start = m_lines.line_start(m_lines.line_of(node.start));
            if (const std::size_t marker = m_text.rfind("[^", node.start);
                marker != std::string_view::npos && marker >= line_start)
                node.start = marker;
            break;
        }
        default:
            break;
        }

        const bool leaf = is_cmark_leaf(type);
        if (is_inline) {
            const bool positioned = raw.start_line != 0 && m_context;
            if (!positioned)
                node.start = node.end = m_last_inline_end;
            // Line breaks (and any leaf cmark-gfm gives no position) cover what lies between their
            // neighbours, known once the next positioned node arrives.
            if (node.kind == NodeKind::SoftBreak || node.kind == NodeKind::LineBreak || (!positioned && leaf)) {
                add_break(std::move(node));
                return;
            }
            if (positioned)
                resolve_breaks(node.start);
            if (node.kind == NodeKind::Text && !m_pending_math.empty() &&
                node.text.find(kMathMask) != std::string::npos) {
                add_text_with_math(std::move(node));
                return;
            }
        }

        if (node.kind == NodeKind::Paragraph) {
            if (const auto pass = m_passes.find(node.start); pass != m_passes.end())
                m_pending_math.assign(pass->second.math.begin(), pass->second.math.end());
        }
        const bool opens_inline_context =
            node.kind == NodeKind::Paragraph || node.kind == NodeKind::Heading || node.kind == NodeKind::TableCell;
        if (leaf) {
            if (is_inline)
                m_last_inline_end = node.end;
            add_leaf(std::move(node));
            return;
        }
        if (opens_inline_context) {
            m_context = InlineContext{raw.start_line, raw.start_column, container_prefixes(cmark), {},
                                      definition_lines(cmark, node.start, raw)};
            m_last_inline_end = node.start;
        }
        push(std::move(node));
    }

    void exit()
    {
        const NodeIndex index = m_stack.back();
        m_stack.pop_back();
        Node& node = m_nodes[index];
        node.subtree_end = static_cast<NodeIndex>(m_nodes.size());
        if (!is_block(node.kind)) {
            m_last_inline_end = std::max(m_last_inline_end, node.end);
            return;
        }
        if (node.kind == NodeKind::Paragraph || node.kind == NodeKind::Heading || node.kind == NodeKind::TableCell) {
            resolve_breaks(m_last_inline_end);
            m_context.reset();
            m_pending_math.clear();
        }
        if (node.kind == NodeKind::Heading && node.setext)
            node.end = setext_end(index);
    }

    // An underlined heading ends with its underline, the line after its last line of text.
    std::size_t setext_end(NodeIndex heading_index) const
    {
        const Node& heading = m_nodes[heading_index];
        std::size_t last_text_end = heading.start;
        for (NodeIndex index = heading_index + 1; index < m_nodes.size(); ++index)
            last_text_end = std::max(last_text_end, m_nodes[index].end);
        const std::size_t underline = m_lines.line_of(last_text_end) + 1;
        return std::clamp(m_lines.content_end(underline), heading.start, heading.end);
    }

    std::size_t block_end(const RawPosition& raw) const
    {
        if (raw.end_line <= 0)
            return m_lines.offset(raw.start_line, raw.start_column);
        if (raw.end_column == 0)
            return m_lines.content_end(static_cast<std::size_t>(std::max(1, raw.end_line - 1)));
        const std::size_t last = m_lines.offset(raw.end_line, raw.end_column);
        return std::min(last + 1, m_lines.content_end(static_cast<std::size_t>(raw.end_line)));
    }

    // Replays the parser's container checks on a continuation line (blocks.c: S_find_first_nonspace,
    // S_advance_offset, parse_block_quote_prefix, parse_node_item_prefix): a line that passes
    // them all is copied from its first non-blank byte; a lazy line, from where the first failing
    // check stopped, blanks included.
    LineBase line_base(int line) const
    {
        constexpr int kTabStop = 4;
        const std::size_t start = m_lines.line_start(static_cast<std::size_t>(line));
        const std::size_t end = m_lines.content_end(static_cast<std::size_t>(line));
        std::size_t offset = start;
        int column = 0;
        bool partial = false;
        const auto peek = [&](std::size_t at) { return at < end ? m_text[at] : '\n'; };
        struct Nonspace {
            std::size_t byte;
            int indent;
        };
        const auto first_nonspace = [&]() {
            std::size_t at = offset;
            int at_column = column;
            int to_tab = kTabStop - (column % kTabStop);
            for (;;) {
                const char c = peek(at);
                if (c == ' ') {
                    ++at;
                    ++at_column;
                    if (--to_tab == 0)
                        to_tab = kTabStop;
                } else if (c == '\t') {
                    ++at;
                    at_column += to_tab;
                    to_tab = kTabStop;
                } else {
                    break;
                }
            }
            return Nonspace{at, at_column - column};
        };
        const auto advance_columns = [&](int count) {
            while (count > 0 && offset < end) {
                if (m_text[offset] == '\t') {
                    const int to_tab = kTabStop - (column % kTabStop);
                    partial = to_tab > count;
                    const int taken = std::min(count, to_tab);
                    column += taken;
                    offset += partial ? 0 : 1;
                    count -= taken;
                } else {
                    partial = false;
                    ++offset;
                    ++column;
                    --count;
                }
            }
        };
        bool matched = true;
        for (const ContainerPrefix& prefix : m_context->prefixes) {
            const Nonspace nonspace = first_nonspace();
            if (prefix.kind == ContainerPrefix::Kind::BlockQuote) {
                if (nonspace.indent > 3 || peek(nonspace.byte) != '>') {
                    matched = false;
                    break;
                }
                advance_columns(nonspace.indent + 1);
                if (peek(offset) == ' ' || peek(offset) == '\t')
                    advance_columns(1);
            } else {
                if (nonspace.indent < prefix.width) {
                    matched = false;
                    break;
                }
                advance_columns(prefix.width);
            }
        }
        if (matched)
            return LineBase{first_nonspace().byte, 0, false};
        if (partial)
            return LineBase{offset, static_cast<std::size_t>(kTabStop - (column % kTabStop)), true};
        return LineBase{offset, 0, false};
    }

    // cmark-gfm's column on a continuation line, made into a column of the original line.
    int repaired_column(int line, int column)
    {
        if (line <= m_context->line || column <= 0)
            return column;
        auto found = m_context->bases.find(line);
        if (found == m_context->bases.end())
            found = m_context->bases.emplace(line, line_base(line)).first;
        const LineBase& base = found->second;
        const auto in_copy = static_cast<std::size_t>(std::max(0, column - m_context->column));
        const std::size_t line_start = m_lines.line_start(static_cast<std::size_t>(line));
        std::size_t byte = base.byte + in_copy;
        if (base.partial_tab)
            byte = in_copy < base.pad ? base.byte : base.byte + 1 + (in_copy - base.pad);
        // The prefix holds no NUL, so up to the base the copy and the line count alike.
        return static_cast<int>(byte - line_start) + 1;
    }

    // How many lines link reference definitions took from the start of a paragraph: its inline
    // content ends on the paragraph's last line, so the difference to the last line cmark-gfm
    // reports for that content is the shift. A definition begins with "[", so other paragraphs
    // are not walked.
    int definition_lines(cmark_node* block, std::size_t start, const RawPosition& raw) const
    {
        if (cmark_node_get_type(block) != CMARK_NODE_PARAGRAPH || start >= m_text.size() || m_text[start] != '[')
            return 0;
        int inline_last = 0;
        std::unique_ptr<cmark_iter, CmarkIterFree> iter(cmark_iter_new(block));
        for (cmark_event_type event; (event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;) {
            cmark_node* node = cmark_iter_get_node(iter.get());
            if (event == CMARK_EVENT_ENTER && node != block)
                inline_last = std::max(inline_last, cmark_node_get_end_line(node));
        }
        return inline_last > 0 ? std::max(0, raw.end_line - inline_last) : 0;
    }

    static std::vector<ContainerPrefix> container_prefixes(cmark_node* block)
    {
        std::vector<ContainerPrefix> prefixes;
        for (cmark_node* outer = cmark_node_parent(block); outer; outer = cmark_node_parent(outer)) {
            switch (cmark_node_get_type(outer)) {
            case CMARK_NODE_BLOCK_QUOTE:
                prefixes.push_back({ContainerPrefix::Kind::BlockQuote, 0});
                break;
            case CMARK_NODE_ITEM:
                prefixes.push_back({ContainerPrefix::Kind::Indent, outer->as.list.marker_offset + outer->as.list.padding});
                break;
            case CMARK_NODE_FOOTNOTE_DEFINITION:
                prefixes.push_back({ContainerPrefix::Kind::Indent, 4});
                break;
            default:
                break;
            }
        }
        std::reverse(prefixes.begin(), prefixes.end());
        return prefixes;
    }

    std::pair<std::size_t, std::size_t> inline_range(RawPosition raw)
    {
        raw.start_line += m_context->line_shift;
        if (raw.end_line > 0)
            raw.end_line += m_context->line_shift;
        const std::size_t start = m_lines.offset(raw.start_line, repaired_column(raw.start_line, raw.start_column));
        std::size_t end = start;
        if (raw.end_line > 0) {
            const std::size_t last = m_lines.offset(raw.end_line, repaired_column(raw.end_line, raw.end_column));
            end = std::min(last + 1, m_lines.content_end(static_cast<std::size_t>(raw.end_line)));
        }
        return {start, std::max(start, end)};
    }

    // From the opening backtick run to the closing run of the same length.
    void widen_code_span(Node& node) const
    {
        std::size_t start = node.start;
        while (start > 0 && m_text[start - 1] == '`')
            --start;
        const std::size_t run = node.start - start;
        if (run == 0)
            return;
        for (std::size_t scan = node.start; scan < m_text.size();) {
            if (m_text[scan] != '`') {
                ++scan;
                continue;
            }
            std::size_t closing = scan;
            while (closing < m_text.size() && m_text[closing] == '`')
                ++closing;
            if (closing - scan == run) {
                node.start = start;
                node.end = closing;
                return;
            }
            scan = closing;
        }
        node.start = start;
        node.end = std::min(m_text.size(), node.end + run);
    }

    void add_text_with_math(Node text)
    {
        std::size_t cursor = text.start;
        std::string pending;
        const std::string& literal = text.text;
        const auto flush_text = [&](std::size_t until) {
            if (pending.empty())
                return;
            Node piece;
            piece.kind = NodeKind::Text;
            piece.start = cursor;
            piece.end = std::max(cursor, until);
            piece.text = std::move(pending);
            pending.clear();
            add_leaf(std::move(piece));
        };
        for (std::size_t pos = 0; pos < literal.size();) {
            if (literal[pos] != kMathMask) {
                pending.push_back(literal[pos++]);
                continue;
            }
            std::size_t run_end = pos;
            while (run_end < literal.size() && literal[run_end] == kMathMask)
                ++run_end;
            std::size_t left = run_end - pos;
            while (!m_pending_math.empty()) {
                const MathSpan& span = m_pending_math.front();
                const std::size_t length = span.source.end - span.source.start;
                if (length > left)
                    break;
                flush_text(span.source.start);
                Node math;
                math.kind = NodeKind::Math;
                math.start = span.source.start;
                math.end = span.source.end;
                math.display = span.display;
                math.text = std::string(m_text.substr(span.content.start, span.content.end - span.content.start));
                add_leaf(std::move(math));
                cursor = span.source.end;
                left -= length;
                m_pending_math.pop_front();
            }
            // Mask bytes no span accounts for were in the text itself.
            pending.append(left, kMathMask);
            pos = run_end;
        }
        flush_text(text.end);
        m_last_inline_end = text.end;
    }

    void add_break(Node node)
    {
        const NodeIndex index = append(std::move(node));
        m_nodes[index].subtree_end = index + 1;
        m_pending_breaks.push_back(index);
    }

    void resolve_breaks(std::size_t next_start)
    {
        for (const NodeIndex index : m_pending_breaks) {
            Node& node = m_nodes[index];
            node.end = std::max(node.start, std::min(next_start, m_nodes[node.parent].end));
        }
        m_pending_breaks.clear();
    }

    void add_leaf(Node node)
    {
        const NodeIndex index = append(std::move(node));
        m_nodes[index].subtree_end = index + 1;
    }

    void push(Node node)
    {
        m_stack.push_back(append(std::move(node)));
    }

    // Links the node under the current top of the stack, its range kept inside its parent's.
    NodeIndex append(Node node)
    {
        const auto index = static_cast<NodeIndex>(m_nodes.size());
        const NodeIndex parent = m_stack.back();
        const Node& outer = m_nodes[parent];
        node.start = std::clamp(node.start, outer.start, outer.end);
        node.end = std::clamp(node.end, node.start, outer.end);
        node.parent = parent;
        if (m_last_child[parent] == kNoNode)
            m_nodes[parent].first_child = index;
        else
            m_nodes[m_last_child[parent]].next_sibling = index;
        m_last_child[parent] = index;
        m_nodes.push_back(std::move(node));
        m_last_child.push_back(kNoNode);
        return index;
    }

    std::string_view m_text;
    const LineMap& m_lines;
    const HeadingPasses& m_passes;
    std::vector<Node> m_nodes;
    std::vector<NodeIndex> m_last_child;
    std::vector<NodeIndex> m_stack;
    std::optional<InlineContext> m_context;
    std::size_t m_last_inline_end = 0;
    std::vector<NodeIndex> m_pending_breaks;
    std::deque<MathSpan> m_pending_math;
};

} // namespace

// The labels of the lines that look like footnote definitions ("[^label]: ..." after at most
// three spaces), each once, in order.
std::vector<std::string> footnote_definition_labels(std::string_view text)
{
    std::vector<std::string> labels;
    if (text.find("[^") == std::string_view::npos)
        return labels;
    for (std::size_t line = 0; line < text.size();) {
        std::size_t next = text.find('\n', line);
        next = next == std::string_view::npos ? text.size() : next + 1;
        std::size_t pos = line;
        while (pos < next && pos - line < 3 && text[pos] == ' ')
            ++pos;
        if (text.substr(pos, 2) == "[^") {
            const std::size_t close = text.find(']', pos + 2);
            if (close != std::string_view::npos && close < next && close > pos + 2 && close + 1 < text.size() &&
                text[close + 1] == ':') {
                const std::string_view label = text.substr(pos + 2, close - pos - 2);
                if (label.find_first_of("[ \t") == std::string_view::npos &&
                    std::find(labels.begin(), labels.end(), label) == labels.end())
                    labels.emplace_back(label);
            }
        }
        line = next;
    }
    return labels;
}

// cmark-gfm moves the footnote definitions that are referenced to the end of the document and
// drops the others. The source therefore gets one more paragraph, after every line of the text,
// that references every definition, so none is dropped; that paragraph is removed from the tree
// again and each definition goes back before the first top-level block that starts below it.
void settle_footnote_definitions(cmark_node* root, int first_added_line)
{
    std::vector<cmark_node*> added;
    std::vector<cmark_node*> definitions;
    for (cmark_node* child = cmark_node_first_child(root); child; child = cmark_node_next(child)) {
        if (cmark_node_get_start_line(child) >= first_added_line)
            added.push_back(child);
        else if (cmark_node_get_type(child) == CMARK_NODE_FOOTNOTE_DEFINITION)
            definitions.push_back(child);
    }
    for (cmark_node* node : added)
        cmark_node_free(node); // unlinks it too
    for (cmark_node* definition : definitions)
        cmark_node_unlink(definition);
    std::stable_sort(definitions.begin(), definitions.end(), [](cmark_node* a, cmark_node* b) {
        return cmark_node_get_start_line(a) < cmark_node_get_start_line(b);
    });
    for (cmark_node* definition : definitions) {
        const int line = cmark_node_get_start_line(definition);
        cmark_node* before = cmark_node_first_child(root);
        while (before && cmark_node_get_start_line(before) <= line)
            before = cmark_node_next(before);
        if (before)
            cmark_node_insert_before(before, definition);
        else
            cmark_node_append_child(root, definition);
    }
}

Document parse(std::string_view text, const ParseOptions& options)
{
    const LineMap lines(text);
    std::string source(text);
    int first_added_line = 0;
    if (options.footnotes) {
        if (const auto labels = footnote_definition_labels(text); !labels.empty()) {
            first_added_line = static_cast<int>(lines.line_count()) + 2;
            source += "\n\n\n";
            for (const std::string& label : labels)
                source += "[^" + label + "]";
            source += "\n";
        }
    }
    std::optional<detail::MetadataBlock> metadata;
    if (options.metadata_blocks) {
        metadata = detail::find_metadata_block(text, lines);
        if (metadata)
            mask(source, {0, metadata->end}, ' ');
    }

    CmarkTree tree = run_cmark(source, options, CMARK_OPT_SOURCEPOS);
    HeadingPasses passes;
    if (options.heading_attributes || options.math) {
        passes = find_heading_passes(tree.get(), source, lines, options);
        if (!passes.empty()) {
            for (const auto& [start, pass] : passes) {
                if (pass.attribute_block)
                    mask(source, *pass.attribute_block, ' ');
                for (const MathSpan& span : pass.math)
                    mask(source, span.source, kMathMask);
            }
            tree = run_cmark(source, options, CMARK_OPT_SOURCEPOS);
        }
    }

    if (first_added_line > 0)
        settle_footnote_definitions(tree.get(), first_added_line);

    Converter converter(text, lines, passes);
    if (metadata)
        converter.add_front_matter(*metadata);
    return converter.convert(tree.get());
}

} // namespace ostrel::markdown

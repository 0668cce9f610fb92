#pragma once

// The parsed form of one Markdown text: a tree of block and inline nodes, each with the byte range
// of the original text it came from.
//
// Offsets: `start` and `end` count UTF-8 bytes from the first byte of exactly the text given to
// `markdown::parse` (front matter, byte-order mark and CR LF line ends included), `end` exclusive,
// both on character boundaries, `start <= end`. A block covers its lines without the final line
// end: a heading runs from its first "#" (or first letter, when underlined) to the end of its last
// line, a fenced code block from fence to fence, a list from its first marker to the end of its
// last item's content, a table cell between its pipes (padding included). An inline node covers
// its source: a code span with its backticks, emphasis with its delimiters, a link from "[" to
// ")". A soft or hard line break covers what lies between the inline nodes around it (the line
// end and the next line's indentation or "> " markers).
//
// Storage: the nodes sit in one vector in document order (a node before its children, children
// before the next sibling), linked by indices, so a document of any nesting depth is built, walked
// and destroyed without recursion.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::markdown {

enum class NodeKind : std::uint8_t {
    Document,
    // Blocks.
    FrontMatter, // a metadata block at the very start ("---" or "+++" fences); see parse_options.hpp
    BlockQuote,
    List,
    Item,
    CodeBlock,
    HtmlBlock,
    Paragraph,
    Heading,
    ThematicBreak,
    Table,
    TableRow,
    TableCell,
    FootnoteDefinition,
    // Inlines.
    Text,
    SoftBreak,
    LineBreak,
    Code,
    HtmlInline,
    Emphasis,
    Strong,
    Strikethrough,
    Link,
    Image,
    FootnoteReference,
    Math,
};

// "heading", "soft_break", ... for diagnostics and tests.
std::string_view node_kind_name(NodeKind kind);

// True for the kinds that stand between blocks (Document to FootnoteDefinition).
bool is_block(NodeKind kind);

using NodeIndex = std::uint32_t;
inline constexpr NodeIndex kNoNode = std::numeric_limits<NodeIndex>::max();

struct Node {
    NodeKind kind = NodeKind::Document;
    std::size_t start = 0;
    std::size_t end = 0;

    // Text, Code, Math: the content as the parser delivers it (escapes and entities resolved,
    // smart punctuation applied; code without its backticks, math without its dollars).
    // CodeBlock: the code lines. HtmlBlock, HtmlInline: the HTML. FrontMatter: the lines between
    // the fences, with their line ends. FootnoteDefinition, FootnoteReference: the label.
    std::string text;
    // FrontMatter: where the lines between the fences begin.
    std::size_t content_start = 0;

    // Heading: 1 to 6; `setext` for a heading underlined with "=" or "-".
    std::uint8_t level = 0;
    bool setext = false;
    // Heading: the inside of a trailing attribute block ("#id .class" of "{#id .class}"), which is
    // not part of the heading's text.
    std::optional<std::string> attributes;

    // List: ordered ("1.") or bullet ("-"), the first number of an ordered list, and tightness.
    bool ordered = false;
    std::uint32_t list_start = 0;
    bool tight = false;
    // Item: the state of a task-list item ("[ ]" false, "[x]" true); none for an ordinary item.
    std::optional<bool> task_checked;

    // CodeBlock: the info string after the opening fence, and whether it was fenced (not indented).
    std::string info;
    bool fenced = false;

    // Link, Image: the destination and the title as resolved by the parser.
    std::string destination;
    std::string title;

    // Math: "$$...$$" (display) rather than "$...$".
    bool display = false;

    // TableRow: the header row of its table.
    bool header = false;

    NodeIndex parent = kNoNode;
    NodeIndex first_child = kNoNode;
    NodeIndex next_sibling = kNoNode;
    // One past the last node of this node's subtree: the descendants are the indices after this
    // node's own up to (not including) this one.
    NodeIndex subtree_end = kNoNode;
};

enum class Visit : std::uint8_t { Enter, Exit };

class Document {
public:
    Document() = default;
    explicit Document(std::vector<Node> nodes) : m_nodes(std::move(nodes)) {}

    // The Document node; always present.
    const Node& root() const { return m_nodes.front(); }
    const Node& node(NodeIndex index) const { return m_nodes[index]; }
    NodeIndex index_of(const Node& node) const { return static_cast<NodeIndex>(&node - m_nodes.data()); }

    // Every node in document order, the root first.
    std::span<const Node> nodes() const { return m_nodes; }

    // The descendants of `node` in document order (not the node itself).
    std::span<const Node> descendants(const Node& node) const;

    // The direct children of `node`, in order.
    std::vector<const Node*> children(const Node& node) const;

    // Calls visitor(node, Visit::Enter) before a node's children and visitor(node, Visit::Exit)
    // after them, for `from` and everything below it, in document order: the event stream of a
    // pull parser. Iterative, whatever the depth.
    template <class Visitor>
    void walk(const Node& from, Visitor&& visitor) const;

    template <class Visitor>
    void walk(Visitor&& visitor) const { walk(root(), visitor); }

private:
    std::vector<Node> m_nodes{Node{}};
};

// The text of the Text and Code nodes below `node`, concatenated in document order: what a
// heading or a paragraph says, without markup. Line breaks, HTML and math add nothing.
std::string plain_text(const Document& document, const Node& node);

template <class Visitor>
void Document::walk(const Node& from, Visitor&& visitor) const
{
    const NodeIndex top = index_of(from);
    NodeIndex current = top;
    visitor(m_nodes[current], Visit::Enter);
    for (;;) {
        const Node& node = m_nodes[current];
        if (node.first_child != kNoNode) {
            current = node.first_child;
            visitor(m_nodes[current], Visit::Enter);
            continue;
        }
        // Leave this node and every ancestor that has no further sibling.
        for (;;) {
            visitor(m_nodes[current], Visit::Exit);
            if (current == top)
                return;
            if (m_nodes[current].next_sibling != kNoNode)
                break;
            current = m_nodes[current].parent;
        }
        current = m_nodes[current].next_sibling;
        visitor(m_nodes[current], Visit::Enter);
    }
}

} // namespace ostrel::markdown

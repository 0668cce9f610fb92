/*
 * Reads the finished node tree through the links and indices stored in its nodes. Descendants are
 * a view of one contiguous stretch of the node vector, and plain text is gathered by filtering
 * that stretch, while direct children are found along the sibling links. A node passed for its
 * descendants or text must be an element of that document's own vector, because its index is
 * computed from its address.
 */
#include "markdown/markdown_document.hpp"

namespace ostrel::markdown {

std::string_view node_kind_name(NodeKind kind)
{
    switch (kind) {
    case NodeKind::Document: return "document";
    case NodeKind::FrontMatter: return "front_matter";
    case NodeKind::BlockQuote: return "block_quote";
    case NodeKind::List: return "list";
    case NodeKind::Item: return "item";
    case NodeKind::CodeBlock: return "code_block";
    case NodeKind::HtmlBlock: return "html_block";
    case NodeKind::Paragraph: return "paragraph";
    case NodeKind::Heading: return "heading";
    case NodeKind::ThematicBreak: return "thematic_break";
    case NodeKind::Table: return "table";
    case NodeKind::TableRow: return "table_row";
    case NodeKind::TableCell: return "table_cell";
    case NodeKind::FootnoteDefinition: return "footnote_definition";
    case NodeKind::Text: return "text";
    case NodeKind::SoftBreak: return "soft_break";
    case NodeKind::LineBreak: return "line_break";
    case NodeKind::Code: return "code";
    case NodeKind::HtmlInline: return "html_inline";
    case NodeKind::Emphasis: return "emphasis";
    case NodeKind::Strong: return "strong";
    case NodeKind::Strikethrough: return "strikethrough";
    case NodeKind::Link: return "link";
    case NodeKind::Image: return "image";
    case NodeKind::FootnoteReference: return "footnote_reference";
    case NodeKind::Math: return "math";
    }
    return "unknown";
}

bool is_block(NodeKind kind)
{
    // Rests on the order of the enumerators: a block kind added after `FootnoteDefinition` would
    // count as inline.
    return kind <= NodeKind::FootnoteDefinition;
}

std::span<const Node> Document::descendants(const Node& node) const
{
    const NodeIndex index = index_of(node);
    // A node at index 3 with `subtree_end` 7 gives indices 4 to 6; a leaf, whose `subtree_end` is
    // its index plus one, gives an empty span.
    return std::span<const Node>(m_nodes).subspan(index + 1, node.subtree_end - index - 1);
}

std::vector<const Node*> Document::children(const Node& node) const
{
    std::vector<const Node*> out;
    // The pointers lead into the document's own vector and are valid no longer than it is.
    for (NodeIndex child = node.first_child; child != kNoNode; child = m_nodes[child].next_sibling)
        out.push_back(&m_nodes[child]);
    return out;
}

std::string plain_text(const Document& document, const Node& node)
{
    std::string out;
    for (const Node& inner : document.descendants(node))
        if (inner.kind == NodeKind::Text || inner.kind == NodeKind::Code)
            out += inner.text;
    return out;
}

} // namespace ostrel::markdown

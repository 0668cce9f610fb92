/*
 * Judges whether a table serves the page's layout, and lists a table's captions and cells.
 * is_layout_table goes through the parts from table_parts_in_order and says yes at the first cell
 * with block content, or when there is just one cell. Both walks only read the gumbo tree.
 */
#include "convert/html/html_layout_tables.hpp"

#include <cstddef>

namespace ostrel::convert {

namespace {

// How far into a cell block content is looked for: a page nested deeper than this is no layout
// anyone made, and the look stays bounded however deep a crafted page goes.
constexpr std::size_t kMaxCellDepth = 64;

// Valid only for nodes whose union holds an element, so the walks here test a child's type before
// they descend into it.
const GumboVector& children_of(const GumboNode& node) { return node.v.element.children; }

bool is_element(const GumboNode* node, GumboTag tag)
{
    return node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == tag;
}

bool is_block_content(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4: case GUMBO_TAG_H5:
    case GUMBO_TAG_H6: case GUMBO_TAG_UL: case GUMBO_TAG_OL: case GUMBO_TAG_DL: case GUMBO_TAG_PRE:
    case GUMBO_TAG_BLOCKQUOTE: case GUMBO_TAG_HR: case GUMBO_TAG_TABLE:
        return true;
    default:
        return false;
    }
}

// Keeps its own stack in place of recursion. The order of the visit does not matter, as paragraphs
// are counted over the whole cell: one is still plain cell text, a second makes it block content.
bool holds_block_content(const GumboNode& cell)
{
    std::size_t paragraphs = 0;
    std::vector<std::pair<const GumboNode*, std::size_t>> pending{{&cell, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        const GumboVector& children = children_of(*node);
        for (unsigned index = 0; index < children.length; ++index) {
            const auto* child = static_cast<const GumboNode*>(children.data[index]);
            if (child->type != GUMBO_NODE_ELEMENT)
                continue;
            const GumboTag tag = child->v.element.tag;
            if (is_block_content(tag) || (tag == GUMBO_TAG_P && ++paragraphs > 1))
                return true;
            // The cell has depth 0 and nodes down to depth 63 are opened, so elements up to 64
            // levels below the cell are seen.
            if (depth + 1 < kMaxCellDepth)
                pending.emplace_back(child, depth + 1);
        }
    }
    return false;
}

void add_parts(const GumboNode& group, std::vector<const GumboNode*>& parts)
{
    const GumboVector& children = children_of(group);
    for (unsigned index = 0; index < children.length; ++index) {
        const auto* child = static_cast<const GumboNode*>(children.data[index]);
        if (child->type != GUMBO_NODE_ELEMENT)
            continue;
        switch (child->v.element.tag) {
        case GUMBO_TAG_CAPTION: case GUMBO_TAG_TD: case GUMBO_TAG_TH:
            // Cells are listed but not entered, so those of a table nested in a cell do not count
            // as this table's.
            parts.push_back(child);
            break;
        case GUMBO_TAG_THEAD: case GUMBO_TAG_TBODY: case GUMBO_TAG_TFOOT: case GUMBO_TAG_TR:
            add_parts(*child, parts); // at most three levels: a table, its row group, a row
            break;
        default:
            break;
        }
    }
}

} // namespace

std::vector<const GumboNode*> table_parts_in_order(const GumboNode& table)
{
    std::vector<const GumboNode*> parts;
    add_parts(table, parts);
    return parts;
}

bool is_layout_table(const GumboNode& table)
{
    std::size_t cells = 0;
    for (const GumboNode* part : table_parts_in_order(table)) {
        if (is_element(part, GUMBO_TAG_CAPTION))
            continue;
        ++cells;
        if (holds_block_content(*part))
            return true;
    }
    // A table without cells, such as one with only a caption, has a count of 0 and is not a layout
    // table.
    return cells == 1;
}

} // namespace ostrel::convert

/*
 * Writes the runs a paragraph has gathered as Markdown, and holds two small helpers the walker
 * shares: the lookup of a link's URL and the flattening of a table to one line. render_runs goes
 * over the segments group by group, a group being neighbours with the same bold and italic marks,
 * and puts one pair of markers around each group. Literal segments are escaped on the way out; the
 * others hold Markdown already and are copied as they are.
 */
#include "convert/docx/docx_walker.hpp"

#include <algorithm>

#include "convert/markdown_text_escape.hpp"
#include "convert/office_xml/office_text.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert {

namespace {

// Where a run of equal formatting ends: the segments from `first` up to the next of other marks.
std::size_t group_end(const std::vector<RunSegment>& segments, std::size_t first)
{
    std::size_t idx = first + 1;
    while (idx < segments.size() && segments[idx].bold == segments[first].bold &&
           segments[idx].italic == segments[first].italic)
        ++idx;
    return idx;
}

} // namespace

std::string render_runs(const std::vector<RunSegment>& segments, bool may_start_line)
{
    std::string out;
    std::size_t idx = 0;
    while (idx < segments.size()) {
        const std::size_t first = idx;
        idx = group_end(segments, first);
        const bool bold = segments[first].bold;
        const bool italic = segments[first].italic;
        // Most runs stand alone between runs of other marks: their text is used as it is.
        std::string joined;
        if (idx > first + 1)
            for (std::size_t at = first; at < idx; ++at)
                joined += segments[at].text;
        const std::string_view merged = idx > first + 1 ? std::string_view(joined) : std::string_view(segments[first].text);
        const std::string_view trimmed = trim_white_space(merged);
        // A group of nothing but white space gets no markers, since asterisks around blanks are
        // not emphasis in Markdown.
        const bool marked = (bold || italic) && !trimmed.empty();
        const std::string_view marker = bold && italic ? "***" : bold ? "**" : "*";
        // trimmed is a view into merged, so the pointer difference is the count of leading blanks.
        // The bold segments "  ab" and "cd " merge to "  abcd ", giving low 2 and high 6, and come
        // out as "  **abcd** ".
        const std::size_t low = marked ? static_cast<std::size_t>(trimmed.data() - merged.data()) : 0;
        const std::size_t high = marked ? low + trimmed.size() : merged.size();
        // What the text's last character is followed by: the closing mark, the next run or the end.
        const char after_group = marked ? '*' : idx < segments.size() ? kUnknownNeighbour : kLineEdge;
        if (marked) {
            out.append(merged.substr(0, low));
            out += marker;
        }
        std::size_t offset = 0;
        for (std::size_t at = first; at < idx; ++at) {
            const RunSegment& segment = segments[at];
            const std::size_t segment_start = offset;
            offset += segment.text.size();
            // Each segment is cut to its share of the range from low to high, because escaping is
            // decided per segment while the markers belong to the group. In the example above the
            // second segment covers 4 to 7 and gives 4 to 6, "cd".
            const std::size_t from = std::max(segment_start, low);
            const std::size_t to = std::min(offset, high);
            if (from >= to)
                continue;
            const std::string_view piece = std::string_view(segment.text).substr(from - segment_start, to - from);
            if (!segment.literal) {
                out += piece;
                continue;
            }
            const char after = to < high ? merged[to] : after_group;
            // may_start_line matters only while nothing has been written; after that the call gets
            // true.
            append_markdown_text(out, piece, after, may_start_line || !out.empty());
        }
        if (marked) {
            out += marker;
            out.append(merged.substr(high));
        }
    }
    return out;
}

std::optional<std::string> hyperlink_target(const Relationships& relationships, std::string_view id)
{
    auto found = relationships.find(std::string(id));
    if (found == relationships.end() || !found->second.external)
        return std::nullopt;
    return markdown_link_destination(found->second.target);
}

std::string flatten_table_rows(const TableRows& rows)
{
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (const std::string& cell : row) {
            if (cell.empty())
                continue;
            if (!line.empty())
                line += ' ';
            line += cell;
        }
        // A row without text adds no separator: the rows (a, empty, b), (empty) and (c) give "a b
        // / c".
        if (line.empty())
            continue;
        if (!out.empty())
            out += " / ";
        out += line;
    }
    return out;
}

} // namespace ostrel::convert

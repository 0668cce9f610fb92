#include "convert/docx/docx_walker.hpp"

#include "convert/office_xml/office_text.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert {

std::string render_runs(const std::vector<RunSegment>& segments)
{
    std::string out;
    std::size_t idx = 0;
    while (idx < segments.size()) {
        const bool bold = segments[idx].bold;
        const bool italic = segments[idx].italic;
        std::string merged = segments[idx].text;
        for (++idx; idx < segments.size() && segments[idx].bold == bold && segments[idx].italic == italic; ++idx)
            merged += segments[idx].text;
        const std::string_view trimmed = trim_white_space(merged);
        if ((!bold && !italic) || trimmed.empty()) {
            out += merged;
            continue;
        }
        const std::string_view marker = bold && italic ? "***" : bold ? "**" : "*";
        const std::size_t lead = static_cast<std::size_t>(trimmed.data() - merged.data());
        out.append(merged, 0, lead);
        out += marker;
        out += trimmed;
        out += marker;
        out.append(merged, lead + trimmed.size());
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
        if (line.empty())
            continue;
        if (!out.empty())
            out += " / ";
        out += line;
    }
    return out;
}

} // namespace ostrel::convert

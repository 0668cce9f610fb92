/*
 * Splits a "#" heading line into level, content and optional attribute block, as byte offsets into
 * the whole text. The opening run is read forwards; the rest is trimmed backwards from the line's
 * end, with the attribute block removed before the closing "#" run.
 */
#include "markdown/atx_heading_line.hpp"

namespace ostrel::markdown::detail {
namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::size_t trim_blanks_before(std::string_view text, std::size_t from, std::size_t end)
{
    while (end > from && is_blank(text[end - 1]))
        --end;
    return end;
}

std::optional<ByteRange> find_attribute_block(std::string_view text, std::size_t from, std::size_t end)
{
    end = trim_blanks_before(text, from, end);
    if (end == from || text[end - 1] != '}')
        return std::nullopt;
    // Scans left from the closing brace, so the nearest "{" wins: "{a{b}" yields "{b}".
    std::size_t open = end - 1;
    while (open > from) {
        const char c = text[open - 1];
        if (c == '{')
            return ByteRange{open - 1, end};
        if (c == '}' || c == '<' || c == '>' || c == '\\' || c == '\n' || c == '\r')
            return std::nullopt;
        --open;
    }
    return std::nullopt;
}

} // namespace

std::optional<AtxHeadingLine> read_atx_heading_line(std::string_view text, std::size_t start, std::size_t line_end,
                                                    bool find_attributes)
{
    std::size_t pos = start;
    while (pos < line_end && text[pos] == '#')
        ++pos;
    const std::size_t level = pos - start;
    if (level == 0 || level > 6 || (pos < line_end && !is_blank(text[pos])))
        return std::nullopt;
    while (pos < line_end && is_blank(text[pos]))
        ++pos;

    AtxHeadingLine heading;
    heading.level = level;
    std::size_t end = line_end;
    if (find_attributes) {
        heading.attribute_block = find_attribute_block(text, pos, line_end);
        // Moving the end to the block's start exposes a closing run before it: "## Title ## {#x}"
        // has its block at 12 to 16 and its content at 3 to 8.
        if (heading.attribute_block)
            end = heading.attribute_block->start;
    }
    end = trim_blanks_before(text, pos, end);
    std::size_t run_start = end;
    while (run_start > pos && text[run_start - 1] == '#')
        --run_start;
    // A run touching text is content: "# C#" keeps "C#", while "# ##" has empty content.
    if (run_start < end && (run_start == pos || is_blank(text[run_start - 1])))
        end = trim_blanks_before(text, pos, run_start);
    heading.content = {pos, end};
    return heading;
}

} // namespace ostrel::markdown::detail

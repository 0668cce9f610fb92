#include "markdown/metadata_block.hpp"

namespace ostrel::markdown::detail {
namespace {

bool is_ascii_white_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool only_white_space(std::string_view text)
{
    for (const char c : text)
        if (!is_ascii_white_space(c))
            return false;
    return true;
}

std::size_t count_run(std::string_view text, char c)
{
    std::size_t count = 0;
    while (count < text.size() && text[count] == c)
        ++count;
    return count;
}

// A closing line: three or more of the fence character ("---" blocks may also close with "..."),
// then only white space.
bool is_closing_line(std::string_view line, char fence)
{
    std::size_t run = count_run(line, fence);
    if (run == 0 && fence == '-')
        run = count_run(line, '.');
    return run >= 3 && only_white_space(line.substr(run));
}

} // namespace

std::optional<MetadataBlock> find_metadata_block(std::string_view text, const LineMap& lines)
{
    if (text.empty() || (text[0] != '-' && text[0] != '+'))
        return std::nullopt;
    const char fence = text[0];
    const std::string_view opening = text.substr(0, lines.content_end(1));
    const std::size_t run = count_run(opening, fence);
    if (run != 3 || !only_white_space(opening.substr(run)))
        return std::nullopt;
    for (std::size_t line = 2; line <= lines.line_count(); ++line) {
        const std::size_t start = lines.line_start(line);
        const std::string_view content = text.substr(start, lines.content_end(line) - start);
        const bool closing = is_closing_line(content, fence);
        // An empty block, or a blank line right after the opening fence, makes no metadata block:
        // the fence is then a thematic break (or text).
        if (line == 2 && (closing || only_white_space(content)))
            return std::nullopt;
        if (closing)
            return MetadataBlock{lines.content_end(line), lines.line_start(2), start};
    }
    return std::nullopt;
}

} // namespace ostrel::markdown::detail

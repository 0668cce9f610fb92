#include "ostrels/prompt_delimiters.hpp"

#include <optional>

#include "util/white_space.hpp"

namespace ostrel {

namespace {

// The lines between a first and a last line that are the delimiter, when there are such lines.
std::optional<std::string_view> framed_inside(std::string_view text)
{
    const std::string_view trimmed = trim_white_space(text);
    const std::size_t first_end = trimmed.find('\n');
    const std::size_t last_start = trimmed.rfind('\n');
    if (first_end == std::string_view::npos || first_end == last_start)
        return std::nullopt;
    if (trim_white_space(trimmed.substr(0, first_end)) != kPromptDelimiter ||
        trim_white_space(trimmed.substr(last_start + 1)) != kPromptDelimiter)
        return std::nullopt;
    return trimmed.substr(first_end + 1, last_start - first_end - 1);
}

} // namespace

std::string without_prompt_delimiters(std::string_view answer, std::string_view input)
{
    const auto inside = framed_inside(answer);
    if (!inside || framed_inside(input))
        return std::string(answer);
    return std::string(trim_white_space(*inside));
}

} // namespace ostrel

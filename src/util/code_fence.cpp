/*
 * Unwraps an answer by trimming it and cutting off the fence lines around it.
 */
#include "util/code_fence.hpp"

#include "util/white_space.hpp"

namespace ostrel {

namespace {
constexpr std::string_view kFence = "```";
}

std::string strip_code_fence(std::string_view text)
{
    std::string_view rest = trim_white_space(text);
    if (!rest.starts_with(kFence))
        return std::string(rest);
    const std::size_t line_feed = rest.find('\n');
    rest = line_feed == std::string_view::npos ? std::string_view() : rest.substr(line_feed + 1);
    rest = trim_end_white_space(rest);
    // The closing fence is optional, so an answer cut short still yields the text after its first
    // line.
    if (rest.ends_with(kFence))
        rest.remove_suffix(kFence.size());
    return std::string(trim_white_space(rest));
}

} // namespace ostrel

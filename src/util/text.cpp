/*
 * Builds shown text and finds where to cut long text, with the utf8 helpers keeping cuts on
 * character boundaries.
 */
#include "util/text.hpp"

#include "util/str_cat.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"
#include "util/workspace_path.hpp"

namespace ostrel {

std::string display_path(const std::filesystem::path& path) { return normalize_path_string(path_text(path)); }

std::string clip_text(std::string_view text, std::size_t max_bytes)
{
    if (text.size() <= max_bytes)
        return std::string(text);
    const std::size_t cut = utf8::floor_char_boundary(text, max_bytes);
    return str_cat(text.substr(0, cut), "\u2026 (", text.size(), " bytes)");
}

std::size_t find_sentence_cut(std::string_view text, std::uint64_t tokens)
{
    constexpr std::uint64_t kWholeText = std::uint64_t{1} << 62;
    // Testing the limit first keeps tokens * 4 from overflowing: 2^62 * 4 would wrap to 0.
    if (tokens >= kWholeText || tokens * 4 >= text.size())
        return text.size();
    if (tokens == 0)
        return 0;
    const std::size_t budget = static_cast<std::size_t>(tokens * 4);
    const std::size_t limit = utf8::floor_char_boundary(text, budget);

    // Each position is a candidate cut, judged by the byte before it. For "Hi. Yo" and 1 token the
    // limit is 4; position 4 follows a space, position 3 follows "." with white space next, so the
    // cut is 3.
    for (std::size_t pos = limit; pos >= 1; --pos) {
        const char before = text[pos - 1];
        if ((before == '.' || before == '!' || before == '?') && white_space_length_at(text, pos) > 0)
            return pos;
    }
    for (std::size_t pos = limit; pos >= 1; --pos) {
        if (utf8::is_char_boundary(text, pos) && white_space_length_before(text, pos) > 0)
            return pos;
    }
    return utf8::ceil_char_boundary(text, budget);
}

Result<void> format_write_error(Result<void> outcome)
{
    if (outcome)
        return outcome;
    return fail("Failed to write: ", outcome.error().message());
}

} // namespace ostrel

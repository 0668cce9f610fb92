// Texts shaped for the model: cuts with a notice, context snippets, short quotes, colours, sizes.

#include <cmath>
#include <cstdio>
#include <limits>

#include "chat_tools/text_match.hpp"
#include "util/str_cat.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::chat_tools {

namespace {

// The minimum of 1 guarantees progress even if decoding reports a length of zero; without it the
// loops that step through the text could run forever.
std::size_t next_boundary(std::string_view text, std::size_t position)
{
    return position + std::max<std::size_t>(1, utf8::decode_at(text, position).length);
}

// Needs position above 0, since 0 - 1 would wrap. context_snippet checks this before each call.
std::size_t previous_boundary(std::string_view text, std::size_t position)
{
    std::size_t previous = position - 1;
    while (previous > 0 && !utf8::is_char_boundary(text, previous))
        --previous;
    return previous;
}

// The position after the first `n` characters, or the end.
std::size_t advance_chars(std::string_view text, std::size_t position, std::size_t n)
{
    for (std::size_t count = 0; count < n && position < text.size(); ++count)
        position = next_boundary(text, position);
    return position;
}

} // namespace

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts once
// through its lead byte.
std::size_t count_chars(std::string_view text)
{
    std::size_t count = 0;
    for (const char byte : text)
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80)
            ++count;
    return count;
}

std::uint32_t estimate_tokens(std::size_t bytes)
{
    const double tokens = std::ceil(static_cast<double>(bytes) * 0.25);
    // Checked before the cast because converting a double beyond the range of uint32 is undefined
    // behaviour. In the ordinary case 5 bytes give 1.25, rounded up to 2.
    if (tokens >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(tokens);
}

// For example 0.125 becomes 12.5 and prints "12", while 0.375 becomes 37.5 and prints "38".
std::string format_percent(double score)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", score * 100.0);
    return buffer;
}

// Walks forward once, remembering the last white space seen within the limit. With limit 8, "alpha
// beta gamma" stops inside "beta", goes back to the space at 5 and reports 16 - 5 = 11 more
// characters. The notice is added on top of the limit.
std::string truncate_chars_trimmed(std::string_view text, std::uint64_t limit)
{
    std::size_t position = 0;
    std::uint64_t count = 0;
    std::optional<std::size_t> last_space;
    std::uint64_t last_space_index = 0;
    while (position < text.size() && count < limit) {
        // Both values are kept because the byte offset places the cut while the character index
        // feeds the count of what is left; they differ once the text is not ASCII.
        if (white_space_length_at(text, position) > 0) {
            last_space = position;
            last_space_index = count;
        }
        position = next_boundary(text, position);
        ++count;
    }
    // The end was reached within the limit, so a text of exactly `limit` characters comes back
    // whole.
    if (position >= text.size())
        return std::string(text);
    std::size_t cut = position;
    std::uint64_t kept = count;
    if (last_space) {
        cut = *last_space;
        kept = last_space_index;
    }
    const std::uint64_t left = count_chars(text) - kept;
    return str_cat(text.substr(0, cut), "...\n\n[Truncated - ", left,
                   " more characters. Use semantic_search for specific queries.]");
}

// With "abcdef", offset 3 and n 2, the snippet runs from 1 to 5 and reads «...bcde...», both ends
// being short of the text's own.
std::string context_snippet(std::string_view text, std::size_t offset, std::size_t n)
{
    // The offset is clamped before it is moved to a boundary, so one past the end gives a snippet
    // of the last characters.
    offset = utf8::floor_char_boundary(text, std::min(offset, text.size()));
    std::size_t start = offset;
    std::size_t before = 0;
    while (start > 0 && before < n) {
        start = previous_boundary(text, start);
        ++before;
    }
    const std::size_t end = advance_chars(text, offset, n);
    std::string snippet = "\u00AB";
    if (start > 0)
        snippet += "...";
    snippet.append(text.substr(start, end - start));
    if (end < text.size())
        snippet += "...";
    snippet += "\u00BB";
    return snippet;
}

std::string truncate_with_ellipsis(std::string_view text, std::size_t n)
{
    const std::size_t cut = advance_chars(text, 0, n);
    if (cut >= text.size())
        return std::string(text);
    return str_cat(text.substr(0, cut), "...");
}

std::string normalize_color(std::string_view colour)
{
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"red", "#ef4444"},  {"orange", "#f97316"}, {"yellow", "#eab308"}, {"green", "#22c55e"},
        {"teal", "#14b8a6"}, {"blue", "#3b82f6"},   {"purple", "#8b5cf6"}, {"pink", "#ec4899"},
        {"gray", "#6b7280"}, {"grey", "#6b7280"},
    };
    // Lowered once for both checks: "RED" finds its name, and "#ABC" comes back as "#abc", which
    // is why the digit test accepts only a to f.
    const std::string lowered = unicode_lowercase_keeping_bytes(colour);
    for (const auto& [name, code] : kNames)
        if (lowered == name)
            return std::string(code);
    const std::size_t length = lowered.size();
    // The lengths include the "#", so "#12345" with 6 bytes is refused and ends as the default
    // yellow.
    if (lowered.starts_with('#') && (length == 4 || length == 5 || length == 7 || length == 9)) {
        bool hex = true;
        for (std::size_t index = 1; index < length; ++index) {
            const char digit = lowered[index];
            hex = hex && ((digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f'));
        }
        if (hex)
            return lowered;
    }
    return "#eab308";
}

} // namespace ostrel::chat_tools

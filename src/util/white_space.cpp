/*
 * Finds and trims Unicode white space in UTF-8 text from either end. The trim functions repeat a
 * length query until it gives 0, which happens at the first other character, at invalid bytes or
 * when no text is left; they return views into the caller's text, which must outlive them.
 */
#include "util/white_space.hpp"

#include "util/utf8.hpp"

namespace ostrel {

std::size_t non_ascii_white_space_length_at(std::string_view text, std::size_t pos)
{
    const utf8::DecodedChar decoded = utf8::decode_at(text, pos);
    return decoded.valid && is_white_space(decoded.code_point) ? decoded.length : 0;
}

std::size_t white_space_length_before(std::string_view text, std::size_t end)
{
    if (end == 0 || end > text.size())
        return 0;
    // A character is at most 4 bytes long: look for its first byte among the last four.
    std::size_t start = end - 1;
    const std::size_t lowest = end >= 4 ? end - 4 : 0;
    while (start > lowest && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    const utf8::DecodedChar decoded = utf8::decode_at(text, start);
    // The character must end exactly at `end`: for C2 A0 80 the search reaches C2, but its
    // character takes two bytes, not three, so nothing is trimmed.
    if (!decoded.valid || start + decoded.length != end)
        return 0;
    return is_white_space(decoded.code_point) ? decoded.length : 0;
}

std::string_view trim_start_white_space(std::string_view text)
{
    std::size_t pos = 0;
    while (std::size_t length = white_space_length_at(text, pos))
        pos += length;
    return text.substr(pos);
}

std::string_view trim_end_white_space(std::string_view text)
{
    std::size_t end = text.size();
    while (std::size_t length = white_space_length_before(text, end))
        end -= length;
    return text.substr(0, end);
}

std::string_view trim_white_space(std::string_view text)
{
    return trim_end_white_space(trim_start_white_space(text));
}

} // namespace ostrel

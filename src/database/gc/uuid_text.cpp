/*
 * Reduces the accepted spellings of a UUID to one canonical text, so that equal ids compare equal
 * as strings. It strips the wrapping, collects 32 digits, checks them and writes them out again
 * with hyphens.
 */
#include "database/gc/uuid_text.hpp"

namespace ostrel {

namespace {

std::string_view trim(std::string_view text)
{
    constexpr std::string_view k_space = " \t\r\n\f\v";
    auto start = text.find_first_not_of(k_space);
    // Text of white space only becomes empty and is then refused for its length.
    if (start == std::string_view::npos)
        return {};
    auto end = text.find_last_not_of(k_space);
    return text.substr(start, end - start + 1);
}

bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char lower(char c)
{
    return (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::optional<std::string> parse_uuid_text(std::string_view text)
{
    text = trim(text);
    if (text.starts_with("urn:uuid:"))
        text.remove_prefix(9);
    else if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);

    std::string digits;
    if (text.size() == 32) {
        digits = std::string(text);
    } else if (text.size() == 36) {
        for (std::size_t pos = 0; pos < text.size(); ++pos) {
            bool hyphen_place = pos == 8 || pos == 13 || pos == 18 || pos == 23;
            // Refuses both a missing hyphen and one in the wrong place.
            if (hyphen_place != (text[pos] == '-'))
                return std::nullopt;
            if (!hyphen_place)
                digits += text[pos];
        }
    } else {
        return std::nullopt;
    }
    for (char c : digits) {
        if (!is_hex_digit(c))
            return std::nullopt;
    }

    std::string canonical;
    for (std::size_t digit_idx = 0; digit_idx < digits.size(); ++digit_idx) {
        // Counts digits, not characters: hyphens before digits 8, 12, 16 and 20 land at text
        // positions 8, 13, 18 and 23, the places checked above.
        if (digit_idx == 8 || digit_idx == 12 || digit_idx == 16 || digit_idx == 20)
            canonical += '-';
        canonical += lower(digits[digit_idx]);
    }
    return canonical;
}

} // namespace ostrel

/*
 * Turns accepted UUID spellings into one lower-case hyphenated form, and builds random ids
 * directly in that form. Parsing strips the wrapping, gathers the digits without hyphens, checks
 * them, then puts the hyphens back, so two spellings of one id compare equal as strings
 * afterwards.
 */
#include "util/uuid.hpp"

#include <array>

#include "util/hex_digit.hpp"
#include "util/random_bytes.hpp"
#include "util/text_case.hpp"

namespace ostrel {

namespace {

std::string_view trim(std::string_view text)
{
    constexpr std::string_view k_space = " \t\r\n\f\v";
    auto start = text.find_first_not_of(k_space);
    if (start == std::string_view::npos)
        return {};
    auto end = text.find_last_not_of(k_space);
    return text.substr(start, end - start + 1);
}

} // namespace

std::optional<std::string> parse_uuid_text(std::string_view text)
{
    text = trim(text);
    // The prefix is matched in lower case only. Braces count only around 36 characters, so 32
    // digits in braces fail the length test below.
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
            // Refuses both a hyphen out of place and another character where one belongs.
            if (hyphen_place != (text[pos] == '-'))
                return std::nullopt;
            if (!hyphen_place)
                digits += text[pos];
        }
    } else {
        return std::nullopt;
    }
    for (char c : digits) {
        if (hex_value(c) < 0)
            return std::nullopt;
    }

    std::string canonical;
    for (std::size_t digit_idx = 0; digit_idx < digits.size(); ++digit_idx) {
        // These count digits, not characters: places 8, 13, 18 and 23 less the hyphens before
        // them.
        if (digit_idx == 8 || digit_idx == 12 || digit_idx == 16 || digit_idx == 20)
            canonical += '-';
        canonical += ascii_lower(digits[digit_idx]);
    }
    return canonical;
}

std::string new_uuid_v4()
{
    std::array<unsigned char, 16> bytes{};
    fill_random_bytes(bytes);
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    // Sets the top two bits to 10, so the digit after the third hyphen is 8, 9, a or b.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    constexpr char k_hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t byte_idx = 0; byte_idx < bytes.size(); ++byte_idx) {
        if (byte_idx == 4 || byte_idx == 6 || byte_idx == 8 || byte_idx == 10)
            text += '-';
        text += k_hex[bytes[byte_idx] >> 4];
        text += k_hex[bytes[byte_idx] & 0x0F];
    }
    return text;
}

} // namespace ostrel

#include "document_memory/memory_normalizers.hpp"

#include <algorithm>

#include <unicode/uchar.h>

#include "util/text_case.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::document_memory {
namespace {

bool is_letter_or_digit(char32_t c)
{
    if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC))
        return true;
    const auto category = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c)));
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

bool is_ascii_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_ascii_alphanumeric(char c)
{
    return is_ascii_letter(c) || (c >= '0' && c <= '9');
}

} // namespace

std::optional<std::string> normalize_document_type(std::string_view text)
{
    std::string normalized = unicode_lowercase(trim_white_space(text));
    std::replace(normalized.begin(), normalized.end(), ' ', '_');
    if (normalized.empty())
        return std::nullopt;
    std::size_t characters = 0;
    for (std::size_t pos = 0; pos < normalized.size();) {
        const utf8::DecodedChar decoded = utf8::decode_at(normalized, pos);
        if (!decoded.valid)
            return std::nullopt;
        const char32_t c = decoded.code_point;
        if (!(c == U'-' || c == U'_' || is_letter_or_digit(c)))
            return std::nullopt;
        ++characters;
        pos += decoded.length;
    }
    if (characters > 32)
        return std::nullopt;
    return normalized;
}

std::optional<std::string> normalize_language_code(std::string_view text)
{
    const std::string_view trimmed = trim_white_space(text);
    std::size_t letters = 0;
    while (letters < trimmed.size() && is_ascii_letter(trimmed[letters]))
        ++letters;
    if (letters < 2 || letters > 3)
        return std::nullopt;
    if (letters == trimmed.size())
        return ascii_lowercase(trimmed);
    const char separator = trimmed[letters];
    if (separator != '-' && separator != '_')
        return std::nullopt;
    const std::string_view region = trimmed.substr(letters + 1);
    if (region.size() < 2 || region.size() > 4 || !std::all_of(region.begin(), region.end(), is_ascii_alphanumeric))
        return std::nullopt;
    return ascii_lowercase(trimmed.substr(0, letters)) + "-" + std::string(region);
}

} // namespace ostrel::document_memory

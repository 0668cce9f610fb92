/*
 * Turns small pieces of office XML text into plain or Markdown text and numbers. Character
 * references and plain unsigned numbers go through the same digit loop, which refuses bad input by
 * returning absent rather than by throwing. Reference resolution then falls back to the written
 * form, while the number and link functions hand the absence to their caller. Nothing is shared
 * between calls; the only state changed is the buffer a caller passes in.
 */
#include "convert/office_xml/office_text.hpp"

#include "util/counted_words.hpp"
#include "util/str_cat.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert {

namespace {

// Takes digits alone: a sign, a blank or an empty string gives absent. Letters count as digits
// only in base 16.
std::optional<std::uint32_t> parse_digits(std::string_view digits, std::uint32_t base)
{
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char letter : digits) {
        std::uint32_t digit = 0;
        if (letter >= '0' && letter <= '9')
            digit = static_cast<std::uint32_t>(letter - '0');
        else if (base == 16 && letter >= 'a' && letter <= 'f')
            digit = static_cast<std::uint32_t>(letter - 'a' + 10);
        else if (base == 16 && letter >= 'A' && letter <= 'F')
            digit = static_cast<std::uint32_t>(letter - 'A' + 10);
        else
            return std::nullopt;
        value = value * base + digit;
        // Checked after each digit, so the 64-bit value cannot wrap however long the input is:
        // "4294967296" reaches 429496729 * 10 + 6, one past the limit, and is refused there.
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<char32_t> character_reference(std::string_view content)
{
    if (content.empty() || content[0] != '#')
        return std::nullopt;
    std::string_view number = content.substr(1);
    std::optional<std::uint32_t> value;
    if (!number.empty() && number[0] == 'x')
        value = parse_digits(number.substr(1), 16);
    else
        value = parse_digits(number, 10);
    // Zero, the surrogates and values past 0x10FFFF are not characters UTF-8 text can carry.
    // "#x41" gives 4 * 16 + 1 = 65 and passes; "#xD800" does not.
    if (!value || *value == 0 || (*value >= 0xD800 && *value <= 0xDFFF) || *value > 0x10FFFF)
        return std::nullopt;
    return static_cast<char32_t>(*value);
}

} // namespace

std::string resolve_entity_reference(std::string_view content)
{
    if (const auto code_point = character_reference(content)) {
        std::string text;
        utf8::append(text, *code_point);
        return text;
    }
    if (!utf8::is_valid(content))
        return "&;";
    if (content == "lt")
        return "<";
    if (content == "gt")
        return ">";
    if (content == "amp")
        return "&";
    if (content == "quot")
        return "\"";
    if (content == "apos")
        return "'";
    std::string text = "&";
    text += content;
    text += ';';
    return text;
}

void append_spaced(std::string& buffer, std::string_view piece)
{
    const std::string_view trimmed = trim_white_space(piece);
    if (trimmed.empty())
        return;
    // Comes after the blank test, so a blank piece leaves no trailing space.
    if (!buffer.empty())
        buffer += ' ';
    buffer += trimmed;
}

std::optional<std::uint32_t> parse_u32_value(std::string_view text)
{
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    return parse_digits(text, 10);
}

std::optional<std::string> markdown_link_destination(std::string_view target)
{
    target = trim_white_space(target);
    if (target.empty())
        return std::nullopt;
    std::string lower(target.substr(0, 8));
    for (char& letter : lower)
        if (letter >= 'A' && letter <= 'Z')
            letter = static_cast<char>(letter - 'A' + 'a');
    if (!lower.starts_with("http://") && !lower.starts_with("https://") && !lower.starts_with("mailto:"))
        return std::nullopt;
    std::string url;
    url.reserve(target.size());
    for (char letter : target) {
        // A bare blank or parenthesis could end a Markdown destination early. "a (1)" becomes
        // "a%20%281%29"; "%" is left alone, so existing escapes are not encoded twice.
        switch (letter) {
        case ' ': url += "%20"; break;
        case '(': url += "%28"; break;
        case ')': url += "%29"; break;
        case '<': url += "%3C"; break;
        case '>': url += "%3E"; break;
        default: url += letter;
        }
    }
    return url;
}

std::string embedded_objects_note(std::uint64_t count)
{
    return str_cat(counted(count, "embedded object"), " (charts, formulas) ", was_were(count), " left out");
}

} // namespace ostrel::convert

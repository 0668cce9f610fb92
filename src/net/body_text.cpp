/*
 * Turns the bytes of a reply into UTF-8: the charset is scanned out of the Content-Type value,
 * then ICU converts the body from it, or the lossy UTF-8 reading takes over.
 */
#include "net/body_text.hpp"

#include <algorithm>
#include <cctype>
#include <limits>

#include <unicode/unistr.h>

#include "util/text_case.hpp"
#include "util/utf8.hpp"

namespace ostrel::net {

namespace {

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::string> content_type_charset(std::string_view content_type)
{
    std::size_t start = content_type.find(';');
    while (start != std::string_view::npos) {
        const std::size_t end = content_type.find(';', start + 1);
        // For "text/html; charset=ISO-8859-1" `start` is 9 and no further semicolon follows, so
        // the rest of the value is taken and trimmed to "charset=ISO-8859-1".
        const std::string_view parameter = trim(content_type.substr(start + 1, end == std::string_view::npos ? end : end - start - 1));
        const auto equals = parameter.find('=');
        if (equals != std::string_view::npos && ascii_lowercase(trim(parameter.substr(0, equals))) == "charset") {
            std::string_view value = trim(parameter.substr(equals + 1));
            // The size test keeps a lone quote from counting as both the opening and the closing
            // one.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            // An empty value does not end the search; a later charset parameter can still answer.
            if (!value.empty())
                return std::string(value);
        }
        start = end;
    }
    return std::nullopt;
}

std::string decode_body_text(std::string_view body, std::optional<std::string_view> content_type)
{
    const auto charset = content_type ? content_type_charset(*content_type) : std::nullopt;
    if (!charset || ascii_lowercase(*charset) == "utf-8" || ascii_lowercase(*charset) == "utf8" ||
        body.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        return utf8::to_valid_lossy(body);
    const icu::UnicodeString decoded(body.data(), static_cast<int32_t>(body.size()), charset->c_str());
    if (decoded.isBogus())
        return utf8::to_valid_lossy(body); // a charset ICU does not know: read as UTF-8
    std::string text;
    decoded.toUTF8String(text);
    return text;
}

} // namespace ostrel::net

/*
 * Measures playbook texts and looks for markup in them, decoding UTF-8 one character at a time.
 */
#include "playbook/text_check.hpp"

#include <algorithm>

#include <unicode/uchar.h>

#include "util/utf8.hpp"

namespace ostrel::playbook {

std::size_t character_count(std::string_view text)
{
    std::size_t count = 0;
    // The minimum step of 1 keeps the loop moving even if decoding reports length 0.
    for (std::size_t pos = 0; pos < text.size(); ++count)
        pos += std::max<std::size_t>(utf8::decode_at(text, pos).length, 1);
    return count;
}

bool holds_markup(std::string_view text)
{
    // The search resumes one byte after the last "<", so "<<b" is caught at its second one.
    for (std::size_t pos = text.find('<'); pos != std::string_view::npos; pos = text.find('<', pos + 1)) {
        if (pos + 1 >= text.size())
            return false;
        const utf8::DecodedChar next = utf8::decode_at(text, pos + 1);
        if (!next.valid)
            continue;
        const char32_t c = next.code_point;
        if (c == '/' || c == '!' || c == '?' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            return true;
        if (c >= 0x80 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC))
            return true;
    }
    return false;
}

} // namespace ostrel::playbook

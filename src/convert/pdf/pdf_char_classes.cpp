#include "convert/pdf/pdf_char_classes.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>

#include "util/utf8.hpp"

namespace ostrel::convert::pdf_chars {

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool is_numeric(char32_t c)
{
    const auto category = u_charType(static_cast<UChar32>(c));
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

bool is_lowercase(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }

bool is_uppercase(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE); }

std::u32string code_points(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size()); // a code point takes at least one byte
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = utf8::decode_at(text, at);
        out.push_back(decoded.valid ? decoded.code_point : U'\uFFFD');
        at += decoded.length;
    }
    return out;
}

std::u32string to_lower(std::u32string_view text)
{
    icu::UnicodeString unicode;
    for (const char32_t c : text)
        unicode.append(static_cast<UChar32>(c));
    unicode.toLower(icu::Locale::getRoot());
    std::u32string out;
    for (int32_t at = 0; at < unicode.length(); at = unicode.moveIndex32(at, 1))
        out.push_back(static_cast<char32_t>(unicode.char32At(at)));
    return out;
}

} // namespace ostrel::convert::pdf_chars

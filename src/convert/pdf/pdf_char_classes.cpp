#include "convert/pdf/pdf_char_classes.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>

#include "util/utf8.hpp"

namespace ostrel::convert::pdf_chars {

// Most text is ASCII, whose classes are plain ranges: among its characters only the letters are
// alphabetic (and cased), only the digits numeric.
namespace {
bool is_ascii_upper(char32_t c) { return c >= U'A' && c <= U'Z'; }
bool is_ascii_lower(char32_t c) { return c >= U'a' && c <= U'z'; }
} // namespace

bool is_alphabetic(char32_t c)
{
    if (c < 0x80)
        return is_ascii_upper(c) || is_ascii_lower(c);
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_numeric(char32_t c)
{
    if (c < 0x80)
        return c >= U'0' && c <= U'9';
    const auto category = u_charType(static_cast<UChar32>(c));
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

bool is_lowercase(char32_t c)
{
    if (c < 0x80)
        return is_ascii_lower(c);
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

bool is_uppercase(char32_t c)
{
    if (c < 0x80)
        return is_ascii_upper(c);
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

void code_points(std::string_view text, std::u32string& out)
{
    out.clear();
    out.reserve(text.size()); // a code point takes at least one byte
    utf8::append_code_points(text, out);
}

std::u32string code_points(std::string_view text)
{
    std::u32string out;
    code_points(text, out);
    return out;
}

std::u32string to_lower(std::u32string_view text)
{
    // ASCII lowers to ASCII letter by letter; ICU is asked only about other text.
    bool ascii = true;
    for (const char32_t c : text)
        ascii = ascii && c < 0x80;
    if (ascii) {
        std::u32string out(text);
        for (char32_t& c : out)
            if (is_ascii_upper(c))
                c += U'a' - U'A';
        return out;
    }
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

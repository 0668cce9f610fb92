/*
 * Lowers names by way of UTF-16, after replacing invalid bytes; the root locale keeps the result
 * independent of the machine's language settings.
 */
#include "util/text_case.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "util/utf8.hpp"

namespace ostrel {

std::string unicode_lowercase(std::string_view text)
{
    const std::string valid = utf8::to_valid_lossy(text);
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(valid.data(), static_cast<int32_t>(valid.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

} // namespace ostrel

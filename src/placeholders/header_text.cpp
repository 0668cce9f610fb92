/*
 * Decodes percent-encoded text strictly, then tests the resulting bytes.
 */
#include "placeholders/header_text.hpp"

#include "util/percent_decode.hpp"
#include "util/utf8.hpp"

namespace ostrel::placeholders {

std::optional<std::string> percent_decoded(std::string_view text)
{
    auto out = percent_decode_strict(text);
    // "%FF" is a well-formed escape but not valid UTF-8.
    if (!out || !utf8::is_valid(*out))
        return std::nullopt;
    return out;
}

} // namespace ostrel::placeholders

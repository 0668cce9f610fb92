/*
 * One pass over the text serves both entry points: plain bytes are copied, escapes become single
 * bytes, and BadEscape decides whether a malformed escape stays or ends the decoding with nothing.
 */
#include "util/percent_decode.hpp"

#include "util/hex_digit.hpp"

namespace ostrel {

namespace {

enum class BadEscape { Keep, Refuse };

std::optional<std::string> decode_escapes(std::string_view text, BadEscape bad_escape)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        if (text[pos] != '%') {
            bytes += text[pos];
            continue;
        }
        const int high = pos + 2 < text.size() ? hex_value(text[pos + 1]) : -1;
        const int low = pos + 2 < text.size() ? hex_value(text[pos + 2]) : -1;
        if (high < 0 || low < 0) {
            if (bad_escape == BadEscape::Refuse)
                return std::nullopt;
            // Only the "%" is consumed here, so what follows is examined afresh: "%%41" gives
            // "%A".
            bytes += '%';
            continue;
        }
        bytes += static_cast<char>(high * 16 + low);
        pos += 2;
    }
    return bytes;
}

} // namespace

// The dereference relies on Keep having no path that returns nullopt.
std::string percent_decode(std::string_view text) { return *decode_escapes(text, BadEscape::Keep); }

std::optional<std::string> percent_decode_strict(std::string_view text)
{
    return decode_escapes(text, BadEscape::Refuse);
}

} // namespace ostrel

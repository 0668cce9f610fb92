/*
 * Cuts a query into pairs first and decodes each name and value afterwards, so escaped separators
 * stay data.
 */
#include "deeplink/form_decode.hpp"

#include <algorithm>

#include "util/percent_decode.hpp"
#include "util/utf8.hpp"

namespace ostrel::deeplink {

std::string decode_form_component(std::string_view text)
{
    // A "+" is a space before the escapes are read, so an escaped "%2B" stays a "+".
    std::string spaced(text);
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    // UTF-8 is checked after the escapes are decoded, because one character may span several:
    // "%C3%A9" is a single letter.
    return utf8::to_valid_lossy(percent_decode(spaced));
}

std::vector<std::pair<std::string, std::string>> decode_form(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!text.empty()) {
        const auto amp = text.find('&');
        const std::string_view piece = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (piece.empty())
            continue;
        // Only the first "=" splits: "a=b=c" gives "a" and "b=c", while "a%3D1=2" gives "a=1" and
        // "2".
        const auto equals = piece.find('=');
        if (equals == std::string_view::npos)
            pairs.emplace_back(decode_form_component(piece), std::string());
        else
            pairs.emplace_back(decode_form_component(piece.substr(0, equals)),
                               decode_form_component(piece.substr(equals + 1)));
    }
    return pairs;
}

} // namespace ostrel::deeplink

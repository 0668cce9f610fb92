#include "deeplink/form_decode.hpp"

#include "util/utf8.hpp"

namespace ostrel::deeplink {

namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string decode_form_component(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%' && pos + 2 < text.size() && hex_value(text[pos + 1]) >= 0 && hex_value(text[pos + 2]) >= 0) {
            bytes += static_cast<char>(hex_value(text[pos + 1]) * 16 + hex_value(text[pos + 2]));
            pos += 2;
        } else {
            bytes += c;
        }
    }
    return utf8::to_valid_lossy(bytes);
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

#include "placeholders/header_text.hpp"

#include "util/utf8.hpp"

namespace ostrel::placeholders {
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

std::optional<std::string> percent_decoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        if (text[pos] != '%') {
            out += text[pos];
            continue;
        }
        if (pos + 2 >= text.size())
            return std::nullopt;
        const int high = hex_value(text[pos + 1]);
        const int low = hex_value(text[pos + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        pos += 2;
    }
    if (!utf8::is_valid(out))
        return std::nullopt;
    return out;
}

} // namespace ostrel::placeholders

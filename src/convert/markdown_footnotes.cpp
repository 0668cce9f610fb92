/*
 * Writes footnote definitions, one line per note, choosing the form of each from its text.
 */
#include "convert/markdown_footnotes.hpp"

#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert {

namespace {

bool has_white_space(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = utf8::decode_at(text, at);
        if (decoded.valid && is_white_space(decoded.code_point))
            return true;
        // Steps at least one byte, so the loop ends even if a decode reports length zero.
        at += std::max<std::size_t>(decoded.length, 1);
    }
    return false;
}

} // namespace

std::string footnote_definition_line(std::size_t number, std::string_view text)
{
    const std::string label = std::to_string(number);
    if (text.empty())
        return "[^" + label + "]: ";
    if (has_white_space(text))
        return "[^" + label + "]: " + std::string(text);
    return "\\[^" + label + "\\]: " + std::string(text);
}

std::string footnote_definition_lines(const std::vector<std::string>& texts)
{
    std::string out;
    for (std::size_t idx = 0; idx < texts.size(); ++idx) {
        // Each line holds at least its label, so `out` is empty only before note 1. The texts "a
        // b", "" and "c" become "[^1]: a b", "[^2]: " and "\[^3\]: c".
        if (!out.empty())
            out += '\n';
        out += footnote_definition_line(idx + 1, texts[idx]);
    }
    return out;
}

} // namespace ostrel::convert

/*
 * Edits one working copy of the text and parses it up to three times. The edits add up, so each
 * attempt sees the changes of the steps before it, and a text that parses early is spared the
 * later ones. A failed last attempt comes back as none.
 */
#include "providers/local/repair_json.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "providers/local/reply_patterns.hpp"
#include "util/white_space.hpp"

namespace ostrel::providers {

const ReplyPatterns& reply_patterns()
{
    static const ReplyPatterns patterns;
    return patterns;
}

std::optional<nlohmann::ordered_json> parse_json_value(std::string_view text)
{
    // The false turns exceptions off: a syntax error yields a discarded value, which is told apart
    // here from a parsed null.
    auto value = nlohmann::ordered_json::parse(text, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

namespace {

// Appends the closers of the brackets and braces left open, innermost first. A closer in the
// text pops whatever is on top, matching or not: the aim is a text that may parse, not a check.
void close_open_brackets(std::string& text)
{
    bool in_string = false;
    bool escaped = false;
    std::vector<char> closers;
    for (char c : text) {
        if (escaped) {
            escaped = false;
        } else if (in_string && c == '\\') {
            escaped = true;
        } else if (c == '"') {
            in_string = !in_string;
        } else if (!in_string) {
            if (c == '{')
                closers.push_back('}');
            else if (c == '[')
                closers.push_back(']');
            else if ((c == '}' || c == ']') && !closers.empty())
                closers.pop_back();
        }
    }
    // Reversed because the last opened must close first: {"a":[1 leaves } then ] in the list, and
    // ]} is appended.
    text.append(closers.rbegin(), closers.rend());
}

} // namespace

std::optional<nlohmann::ordered_json> repair_json(std::string_view input)
{
    const auto trimmed = trim_white_space(input);
    const auto brace = trimmed.find('{');
    if (brace == std::string_view::npos)
        return std::nullopt;
    std::string text(trimmed.substr(brace));
    // One double quote anywhere stops the swap, since a single quote may then be an apostrophe
    // inside a string.
    if (text.find('"') == std::string::npos)
        std::replace(text.begin(), text.end(), '\'', '"');

    const auto& patterns = reply_patterns();
    RE2::GlobalReplace(&text, patterns.trailing_comma, "\\1");
    if (auto value = parse_json_value(text))
        return value;
    RE2::GlobalReplace(&text, patterns.bad_escape, "\\1");
    if (auto value = parse_json_value(text))
        return value;
    close_open_brackets(text);
    return parse_json_value(text);
}

} // namespace ostrel::providers

/*
 * Finds chain calls and variable references in template text by plain scanning. The text is first
 * cut into expressions; these are trimmed, skipped or kept by their first character, and then
 * split into words for chain calls or searched for the variables prefix. Expressions and words are
 * views into the caller's text, while the ids and names handed out at the end are copies.
 */
#include "ostrels/chain/template_scan.hpp"

#include <algorithm>

#include "util/utf8.hpp"

namespace ostrel {

namespace {

// Unicode white space (the White_Space property) as code points.
bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
        c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The length of the white-space character at `pos`, or 0 when there is none.
std::size_t white_space_at(std::string_view text, std::size_t pos)
{
    auto decoded = utf8::decode_at(text, pos);
    // Bytes that do not decode count as text, so broken UTF-8 ends up in a word instead of
    // separating two.
    return decoded.valid && is_white_space(decoded.code_point) ? decoded.length : 0;
}

std::string_view trim_white_space(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = white_space_at(text, begin);
        if (length == 0)
            break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Steps back to the start of the last character, since white space such as U+00A0 takes
        // two bytes. The first loop stopped at a character that is not white space, so this one
        // cannot run past it.
        std::size_t start = utf8::floor_char_boundary(text, end - 1);
        if (white_space_at(text, start) == 0)
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

// The words of an expression: white space separates them; a double quote opens a quoted word
// (quotes included) that runs to the next double quote or the end.
std::vector<std::string_view> split_words(std::string_view expression)
{
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    std::size_t word_start = std::string_view::npos;
    auto close_word = [&](std::size_t end) {
        if (word_start != std::string_view::npos && end > word_start)
            words.push_back(expression.substr(word_start, end - word_start));
        word_start = std::string_view::npos;
    };
    while (pos < expression.size()) {
        // A quote ends the word before it even without a space: a"b c"d gives a, "b c" and d. The
        // quotes stay in the word because chain_expressions tells ids from bare words by them.
        if (expression[pos] == '"') {
            close_word(pos);
            std::size_t closing = expression.find('"', pos + 1);
            std::size_t end = closing == std::string_view::npos ? expression.size() : closing + 1;
            words.push_back(expression.substr(pos, end - pos));
            pos = end;
            continue;
        }
        if (std::size_t length = white_space_at(expression, pos); length > 0) {
            close_word(pos);
            pos += length;
            continue;
        }
        if (word_start == std::string_view::npos)
            word_start = pos;
        ++pos;
    }
    close_word(expression.size());
    return words;
}

bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Unlike in a name, a dot counts here and a hyphen does not: this.variables.x is no reference,
// -variables.x is one.
bool blocks_reference(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

} // namespace

std::vector<std::string_view> template_expressions(std::string_view text)
{
    std::vector<std::string_view> expressions;
    std::size_t pos = 0;
    while (true) {
        std::size_t open = text.find("{{", pos);
        if (open == std::string_view::npos)
            break;
        // Three opening braces need three closing ones, while the body starts after two in both
        // cases. So {{{variables.x}}} yields "{variables.x", in which the reference is still
        // found.
        bool triple = open + 2 < text.size() && text[open + 2] == '{';
        std::string_view closing = triple ? "}}}" : "}}";
        std::size_t body = open + 2;
        std::size_t close = text.find(closing, body);
        if (close == std::string_view::npos)
            break;
        expressions.push_back(text.substr(body, close - body));
        pos = close + closing.size();
    }
    return expressions;
}

std::vector<std::vector<std::string>> chain_expressions(std::string_view template_text)
{
    std::vector<std::vector<std::string>> groups;
    for (std::string_view raw : template_expressions(template_text)) {
        std::string_view expression = trim_white_space(raw);
        // The empty test comes first because front() needs a character.
        if (expression.empty() || std::string_view("!#/>").find(expression.front()) != std::string_view::npos)
            continue;
        auto words = split_words(expression);
        if (words.empty() || words.front() != "chain")
            continue;
        std::vector<std::string> ids;
        for (std::size_t word_idx = 1; word_idx < words.size(); ++word_idx) {
            std::string_view word = words[word_idx];
            // The length test rejects a lone quote, which is both first and last character; an
            // unclosed word fails on its last one.
            if (word.size() >= 2 && word.front() == '"' && word.back() == '"')
                ids.emplace_back(word.substr(1, word.size() - 2));
        }
        // A group without ids is dropped, so a template with only {{chain}} still counts as a step
        // in the chain walk.
        if (!ids.empty())
            groups.push_back(std::move(ids));
    }
    return groups;
}

std::vector<std::string> template_variable_references(std::string_view text)
{
    constexpr std::string_view kPrefix = "variables.";
    std::vector<std::string> names;
    // An empty name, as from variables.[], is dropped, and a repeated one keeps its first place.
    auto add = [&](std::string name) {
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    };
    for (std::string_view raw : template_expressions(text)) {
        std::string_view expression = trim_white_space(raw);
        if (!expression.empty() && (expression.front() == '!' || expression.front() == '>'))
            continue;
        while (!expression.empty() && expression.front() == '#')
            expression.remove_prefix(1);
        while (!expression.empty() && expression.front() == '/')
            expression.remove_prefix(1);
        expression = trim_white_space(expression);
        std::size_t pos = 0;
        while ((pos = expression.find(kPrefix, pos)) != std::string_view::npos) {
            // Moves past the whole prefix, so a rejected match such as myvariables.x is not found
            // again.
            if (pos > 0 && blocks_reference(expression[pos - 1])) {
                pos += kPrefix.size();
                continue;
            }
            std::size_t name_start = pos + kPrefix.size();
            if (name_start < expression.size() && expression[name_start] == '[') {
                std::size_t close = expression.find(']', name_start + 1);
                if (close == std::string_view::npos) {
                    pos = name_start;
                    continue;
                }
                // Brackets take the text as it stands, so variables.[my name] gives a name with a
                // space, where the plain form would stop at my.
                add(std::string(expression.substr(name_start + 1, close - name_start - 1)));
                pos = close + 1;
                continue;
            }
            std::size_t name_end = name_start;
            while (name_end < expression.size() && is_name_char(expression[name_end]))
                ++name_end;
            add(std::string(expression.substr(name_start, name_end - name_start)));
            pos = name_end;
        }
    }
    return names;
}

} // namespace ostrel

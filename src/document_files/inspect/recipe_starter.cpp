#include "document_files/inspect/recipe_starter.hpp"

#include <cstdio>

#include "bundled/recipe_starter.hpp"
#include "util/utf8.hpp"
#include "util/yaml/yaml_scalar.hpp"

namespace ostrel {

namespace {

constexpr std::string_view k_slug_placeholder = "__SLUG__";
constexpr std::string_view k_name_placeholder = "__NAME__";
constexpr std::string_view k_name_line_start = "name: ";
constexpr std::string_view k_id_line_start = "id: ";

bool is_ascii_alphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Characters that a plain scalar may hold anywhere without changing its meaning. Everything
// else (":", "#", quotes, brackets, indicators, non-ASCII, controls) sends the name into quotes,
// which costs nothing and can never be read wrongly.
bool is_plain_safe(char c) { return is_ascii_alphanumeric(c) || c == ' ' || c == '-' || c == '_' || c == '.' || c == ',' || c == '(' || c == ')' || c == '/'; }

bool reads_back_plain(std::string_view text)
{
    if (text.empty() || !is_ascii_alphanumeric(text.front()) || text.back() == ' ')
        return false;
    for (char c : text)
        if (!is_plain_safe(c))
            return false;
    return yaml::resolve_plain(text).type == yaml::ScalarType::String;
}

bool is_line_break(char32_t c) { return c == U'\n' || c == U'\r' || c == 0x85 || c == 0x2028 || c == 0x2029; }

// The name for a comment line: no line break or control character can end the comment.
std::string comment_safe(std::string_view name)
{
    std::string out;
    for (std::size_t pos = 0; pos < name.size();) {
        auto decoded = utf8::decode_at(name, pos);
        if (!decoded.valid) {
            out += utf8::kReplacement;
        } else if (decoded.code_point < 0x20 || decoded.code_point == 0x7f || is_line_break(decoded.code_point)) {
            out += ' ';
        } else {
            out.append(name.substr(pos, decoded.length));
        }
        pos += decoded.length;
    }
    return out;
}

// True when the text from the start of the line up to `at` is exactly `line_start` ("name: ").
bool is_value_of(std::string_view text, std::size_t at, std::string_view line_start)
{
    auto begin = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    begin = begin == std::string_view::npos ? 0 : begin + 1;
    return text.substr(begin, at - begin) == line_start;
}

// Replaces every `placeholder` in one pass from left to right: by `as_value` where it is the value
// of the line that begins with `line_start`, by `elsewhere` everywhere else.
std::string replace_placeholder(std::string_view text, std::string_view placeholder, std::string_view line_start,
                                std::string_view as_value, std::string_view elsewhere)
{
    std::string out;
    std::size_t from = 0;
    for (auto at = text.find(placeholder); at != std::string_view::npos; at = text.find(placeholder, from)) {
        out.append(text.substr(from, at - from));
        out.append(is_value_of(text, at, line_start) ? as_value : elsewhere);
        from = at + placeholder.size();
    }
    out.append(text.substr(from));
    return out;
}

} // namespace

std::string make_recipe_slug(std::string_view name)
{
    std::string slug;
    bool after_separator = true;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z') {
            slug += static_cast<char>(c - 'A' + 'a');
            after_separator = false;
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            slug += c;
            after_separator = false;
        } else if (!after_separator) {
            slug += '-';
            after_separator = true;
        }
    }
    while (!slug.empty() && slug.back() == '-')
        slug.pop_back();
    return slug;
}

std::string_view recipe_starter_text() { return bundled::recipe_starter_yaml(); }

std::string yaml_text_scalar(std::string_view text)
{
    if (reads_back_plain(text))
        return std::string(text);
    std::string out = "\"";
    for (std::size_t pos = 0; pos < text.size();) {
        auto decoded = utf8::decode_at(text, pos);
        char32_t c = decoded.valid ? decoded.code_point : 0xFFFD;
        if (c == U'"') {
            out += "\\\"";
        } else if (c == U'\\') {
            out += "\\\\";
        } else if (c == U'\n') {
            out += "\\n";
        } else if (c == U'\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f || c == 0x85 || c == 0x2028 || c == 0x2029 || c == 0xFEFF) {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
            out += escaped;
        } else if (!decoded.valid) {
            out += utf8::kReplacement;
        } else {
            out.append(text.substr(pos, decoded.length));
        }
        pos += decoded.length;
    }
    out += '"';
    return out;
}

std::string fill_recipe_starter(std::string_view stem, std::string_view name)
{
    // A slug is plain text except when YAML would read it as something else ("true", "42").
    std::string with_slug = replace_placeholder(recipe_starter_text(), k_slug_placeholder, k_id_line_start,
                                                yaml_text_scalar(stem), stem);
    return replace_placeholder(with_slug, k_name_placeholder, k_name_line_start, yaml_text_scalar(name),
                               comment_safe(name));
}

} // namespace ostrel

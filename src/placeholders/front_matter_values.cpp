/*
 * Decides how a value is written into a front-matter line by having the YAML parser read it back.
 * Two probes look at the text around a placeholder's offsets, and PreparedSource keeps their
 * answers as flags for each place. While filling, it passes every whole value to yaml_value_text,
 * and afterwards reads_as_mapping tells whether the filled block still parses. No state is kept
 * between calls.
 */
#include "placeholders/front_matter_values.hpp"

#include <cstdio>

#include "util/utf8.hpp"
#include "util/yaml/yaml_parse.hpp"
#include "util/yaml/yaml_scalar.hpp"

namespace ostrel::placeholders {
namespace {

std::size_t line_start_of(std::string_view yaml, std::size_t pos)
{
    // At 0, pos - 1 would wrap round and rfind would search the whole text. In "a: 1\nb: x"
    // position 8 finds the break at 4 and gives 5.
    const std::size_t newline = pos == 0 ? std::string_view::npos : yaml.rfind('\n', pos - 1);
    return newline == std::string_view::npos ? 0 : newline + 1;
}

std::size_t line_end_of(std::string_view yaml, std::size_t pos)
{
    std::size_t end = yaml.find('\n', pos);
    if (end == std::string_view::npos)
        end = yaml.size();
    // The end never moves back before pos, so the caller's line_end - end cannot wrap.
    if (end > pos && yaml[end - 1] == '\r')
        --end;
    return end;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view strip_indentation(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && is_blank(text[pos]))
        ++pos;
    return text.substr(pos);
}

// The double-quoted YAML form of a text: quotes and backslashes escaped, and every character
// that YAML does not take as printable (or reads as a line break) written as an escape.
std::string double_quoted(std::string_view value)
{
    std::string out = "\"";
    for (std::size_t pos = 0; pos < value.size();) {
        const utf8::DecodedChar decoded = utf8::decode_at(value, pos);
        const std::string_view bytes = value.substr(pos, decoded.length);
        pos += decoded.length;
        const char32_t c = decoded.code_point;
        char escape[16];
        if (!decoded.valid) {
            out += "\\uFFFD";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == 0x85) {
            out += "\\N";
        } else if (c == 0x2028) {
            out += "\\L";
        } else if (c == 0x2029) {
            out += "\\P";
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFEFF) {
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += bytes;
        }
    }
    out += '"';
    return out;
}

} // namespace

bool is_list_item_line(std::string_view yaml, std::size_t start)
{
    // The dash must be the only thing before the placeholder: "  - " passes, "- name: " does not
    // and is handled as a key's value.
    const std::string_view before = strip_indentation(yaml.substr(line_start_of(yaml, start), start - line_start_of(yaml, start)));
    return before.size() >= 2 && before[0] == '-' && is_blank(before[1]) &&
           strip_indentation(before.substr(1)).empty();
}

bool is_whole_yaml_value(std::string_view yaml, std::size_t start, std::size_t end)
{
    const std::size_t line_start = line_start_of(yaml, start);
    const std::size_t line_end = line_end_of(yaml, end);
    const std::string_view after = yaml.substr(end, line_end - end);
    const std::string_view rest = strip_indentation(after);
    // YAML starts a comment only after white space, so " # note" may follow a whole value but
    // "#note" is part of it.
    if (!rest.empty() && !(rest[0] == '#' && rest.size() < after.size()))
        return false;
    std::string_view before = yaml.substr(line_start, start - line_start);
    std::size_t blanks = 0;
    while (blanks < before.size() && is_blank(before[before.size() - 1 - blanks]))
        ++blanks;
    if (blanks == 0)
        return false;
    before.remove_suffix(blanks);
    const std::string_view lead = strip_indentation(before);
    if (lead == "-")
        return true;
    // "title: " leaves "title:" and passes; "title: Dr. " leaves "title: Dr." and fails. A line
    // beginning with "#" is a comment, whatever colon it holds.
    return lead.size() >= 2 && lead.back() == ':' && lead.front() != '#';
}

std::string yaml_value_text(std::string_view value, bool list_item)
{
    // A one-entry document shows how the value reads in its place, as a key's value or a list
    // item.
    std::string document = list_item ? "- " : "k: ";
    document += value;
    document += '\n';
    const auto parsed = yaml::parse(document);
    if (parsed) {
        const yaml::Node* read = nullptr;
        if (list_item && parsed->is_sequence() && parsed->items().size() == 1)
            read = &parsed->items().front();
        else if (!list_item && parsed->is_mapping() && parsed->entries().size() == 1)
            read = &parsed->entries().front().value;
        // Equal text alone is not enough: 42 reads back unchanged but as a number, so it is
        // quoted. A trailing blank is lost in reading, so "a " fails the comparison and is quoted
        // too.
        if (read && read->is_scalar() && read->tag().empty() && read->text() == value) {
            const auto meaning = yaml::resolve(*read);
            if (meaning && meaning->type == yaml::ScalarType::String)
                return std::string(value);
        }
    }
    return double_quoted(value);
}

bool reads_as_mapping(std::string_view yaml)
{
    const auto parsed = yaml::parse(yaml);
    return parsed && parsed->is_mapping();
}

} // namespace ostrel::placeholders

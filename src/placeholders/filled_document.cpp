#include "placeholders/filled_document.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "filesystem/frontmatter_block.hpp"
#include "placeholders/front_matter_values.hpp"
#include "placeholders/output_checks.hpp"
#include "placeholders/parser.hpp"
#include "util/white_space.hpp"

namespace ostrel::placeholders {
namespace {

struct Line {
    std::string_view whole;   // with its line ending
    std::string_view content; // without "\n" and a "\r" before it
};

std::vector<Line> split_lines(std::string_view text)
{
    std::vector<Line> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t next = text.find('\n', pos);
        next = next == std::string_view::npos ? text.size() : next + 1;
        std::string_view whole = text.substr(pos, next - pos);
        std::string_view content = whole;
        if (!content.empty() && content.back() == '\n')
            content.remove_suffix(1);
        if (!content.empty() && content.back() == '\r')
            content.remove_suffix(1);
        lines.push_back({whole, content});
        pos = next;
    }
    return lines;
}

bool is_identity_line(std::string_view line)
{
    if (line.empty() || line[0] == '\t' || line[0] == ' ' || line[0] == '#' || line[0] == '-')
        return false;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::string_view key = trim_white_space(line.substr(0, colon));
    while (!key.empty() && (key.front() == '"' || key.front() == '\''))
        key.remove_prefix(1);
    while (!key.empty() && (key.back() == '"' || key.back() == '\''))
        key.remove_suffix(1);
    return key == "id" || key == "ostrel";
}

// The YAML text without its identity lines and their nested lines; nothing when it has none.
std::optional<std::string> yaml_without_identity(std::string_view yaml)
{
    const std::vector<Line> lines = split_lines(yaml);
    bool any = false;
    for (const Line& line : lines)
        any = any || is_identity_line(line.whole);
    if (!any)
        return std::nullopt;
    std::string kept;
    bool in_dropped_block = false;
    for (const Line& line : lines) {
        if (is_identity_line(line.whole)) {
            in_dropped_block = true;
            continue;
        }
        const bool nested = !line.content.empty() && (line.content[0] == ' ' || line.content[0] == '\t');
        if (in_dropped_block && nested)
            continue;
        in_dropped_block = false;
        kept += line.whole;
    }
    return kept;
}

// The opening fence line, the YAML text, and the text from the closing fence line on.
struct FrontMatterParts {
    std::string_view opening;
    std::string_view yaml;
    std::string_view closing_on;
};

std::optional<FrontMatterParts> front_matter_parts(std::string_view text)
{
    const auto split = split_frontmatter(text);
    if (!split)
        return std::nullopt;
    const std::size_t closing = split->yaml_offset + split->yaml.size();
    return FrontMatterParts{text.substr(0, split->yaml_offset), split->yaml, text.substr(closing)};
}

std::string without_line_breaks(std::string_view value)
{
    std::string out(value);
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

// The text without its identity lines, or nothing when it has none (so long texts are not
// copied for nothing).
std::optional<std::string> identity_dropped(std::string_view text)
{
    const auto parts = front_matter_parts(text);
    if (!parts)
        return std::nullopt;
    const auto kept = yaml_without_identity(parts->yaml);
    if (!kept)
        return std::nullopt;
    if (!trim_white_space(*kept).empty())
        return std::string(parts->opening) + *kept + std::string(parts->closing_on);
    // No front matter is left: the body follows without the line breaks at its start, and
    // must not begin with a fence that would read as a new front matter.
    std::string_view body = split_frontmatter(text)->rest;
    while (!body.empty() && (body.front() == '\r' || body.front() == '\n'))
        body.remove_prefix(1);
    const std::size_t first_end = std::min(body.find('\n'), body.size());
    if (trim_end_white_space(body.substr(0, first_end)) == "---")
        return "\n" + std::string(body);
    return std::string(body);
}

} // namespace

std::string drop_identity_lines(std::string_view text)
{
    auto dropped = identity_dropped(text);
    return dropped ? std::move(*dropped) : std::string(text);
}

Result<std::string> compose_filled_document(std::string_view source, const PlaceholderValues& values)
{
    return PreparedSource(source).compose(values);
}

PreparedSource::PreparedSource(std::string_view source)
    : m_dropped(identity_dropped(source)), m_text(m_dropped ? std::string_view(*m_dropped) : source), m_rest(m_text)
{
    const auto parts = front_matter_parts(m_text);
    if (parts) {
        m_has_front_matter = true;
        m_opening = parts->opening;
        m_yaml = parts->yaml;
        m_rest = parts->closing_on;
        for (Placeholder& placeholder : scan_placeholders(m_yaml))
            for (const PlaceholderOccurrence& occurrence : placeholder.occurrences)
                m_yaml_places.push_back({placeholder.name, occurrence,
                                         is_whole_yaml_value(m_yaml, occurrence.start, occurrence.end),
                                         is_list_item_line(m_yaml, occurrence.start)});
    }
    m_rest_placeholders = scan_placeholders(m_rest);
}

std::size_t PreparedSource::least_filled_size(const PlaceholderValues& values) const
{
    // A value in the front matter keeps its length when its line breaks become spaces, and
    // quoting only adds to it.
    std::size_t size = m_opening.size() + m_yaml.size();
    for (const FrontMatterPlace& place : m_yaml_places)
        if (const auto value = values.find(place.name); value != values.end())
            size = size - (place.occurrence.end - place.occurrence.start) + value->second.size();
    return size + filled_size(m_rest, m_rest_placeholders, values);
}

Result<std::string> PreparedSource::compose(const PlaceholderValues& values) const
{
    // Refused before it is built: a few placeholders with a long value would fill gigabytes.
    if (least_filled_size(values) > kMaxFilledBytes)
        return fail(Error(std::string(kFilledTooLarge)));
    std::string filled;
    if (m_has_front_matter) {
        // Values without line breaks; double-quoted where a placeholder is a key's whole value and
        // YAML would read the value otherwise.
        std::vector<std::string> texts;
        texts.reserve(m_yaml_places.size());
        std::vector<Replacement> replacements;
        std::vector<Replacement> neutral;
        for (const FrontMatterPlace& place : m_yaml_places) {
            const auto value = values.find(place.name);
            if (value == values.end())
                continue;
            std::string flat = without_line_breaks(value->second);
            texts.push_back(place.whole_value ? yaml_value_text(flat, place.list_item) : std::move(flat));
            replacements.push_back({place.occurrence.start, place.occurrence.end, texts.back()});
            neutral.push_back({place.occurrence.start, place.occurrence.end, "x"});
        }
        std::string yaml = replacements.empty() ? std::string(m_yaml) : apply_replacements(m_yaml, std::move(replacements));
        // The values are to blame only when the same front matter reads as a mapping with a
        // plain word in each filled place; a front matter that was unreadable already is no
        // reason to refuse.
        if (!neutral.empty() && !reads_as_mapping(yaml) && reads_as_mapping(apply_replacements(m_yaml, std::move(neutral))))
            return fail(Error(std::string(kFrontMatterUnreadable)));
        const std::string rest = fill_scanned_placeholders(m_rest, m_rest_placeholders, values);
        filled.reserve(m_opening.size() + yaml.size() + rest.size());
        filled += m_opening;
        filled += yaml;
        filled += rest;
    } else {
        filled = fill_scanned_placeholders(m_rest, m_rest_placeholders, values);
    }
    // A value may have brought in a front matter of its own, or a key that names an identity.
    if (auto again = identity_dropped(filled))
        return std::move(*again);
    return filled;
}

} // namespace ostrel::placeholders

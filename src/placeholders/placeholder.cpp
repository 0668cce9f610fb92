/*
 * Turns placeholder records into JSON in two ways: as a tree of ordered objects, and as text
 * appended straight to a list of strings. Both take the type and syntax words from the same two
 * name functions, but the keys and their order are written out once in each way, so a change to
 * the record's shape has to be made in both.
 */
#include "placeholders/placeholder.hpp"

namespace ostrel::placeholders {

std::string_view placeholder_type_name(PlaceholderType type)
{
    switch (type) {
    case PlaceholderType::Text: return "text";
    case PlaceholderType::Date: return "date";
    case PlaceholderType::Money: return "money";
    case PlaceholderType::Number: return "number";
    case PlaceholderType::Choice: return "choice";
    }
    // Reached only by a value outside the enumerators. With no default label, a compiler can still
    // warn when a new type lacks its case.
    return "text";
}

std::string_view placeholder_syntax_name(PlaceholderSyntax syntax)
{
    return syntax == PlaceholderSyntax::Handlebars ? "handlebars" : "bracket";
}

nlohmann::ordered_json to_json(const Placeholder& placeholder)
{
    nlohmann::ordered_json occurrences = nlohmann::ordered_json::array();
    for (const PlaceholderOccurrence& occurrence : placeholder.occurrences)
        occurrences.push_back({{"format", placeholder_syntax_name(occurrence.format)},
                               {"start", occurrence.start},
                               {"end", occurrence.end}});
    return {{"name", placeholder.name},
            {"placeholderType", placeholder_type_name(placeholder.placeholder_type)},
            {"occurrences", std::move(occurrences)}};
}

nlohmann::ordered_json to_json(const std::vector<Placeholder>& placeholders)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const Placeholder& placeholder : placeholders)
        out.push_back(to_json(placeholder));
    return out;
}

std::vector<std::string> json_text_pieces(const std::vector<Placeholder>& placeholders)
{
    constexpr std::size_t kPieceBytes = 1 << 20;
    // Starting with one piece keeps back() valid, and an empty list comes out as "[]".
    std::vector<std::string> pieces(1, "[");
    for (std::size_t index = 0; index < placeholders.size(); ++index) {
        // Tested only between placeholders, so a record is never split and a piece can pass the
        // limit by the length of its last record. The reference below is taken after this, because
        // adding a piece may move the strings.
        if (pieces.back().size() >= kPieceBytes)
            pieces.emplace_back();
        std::string& out = pieces.back();
        const Placeholder& placeholder = placeholders[index];
        if (index > 0)
            out += ',';
        out += "{\"name\":";
        out += nlohmann::ordered_json(placeholder.name).dump();
        out += ",\"placeholderType\":\"";
        out += placeholder_type_name(placeholder.placeholder_type);
        out += "\",\"occurrences\":[";
        for (std::size_t at = 0; at < placeholder.occurrences.size(); ++at) {
            const PlaceholderOccurrence& occurrence = placeholder.occurrences[at];
            if (at > 0)
                out += ',';
            out += "{\"format\":\"";
            out += placeholder_syntax_name(occurrence.format);
            out += "\",\"start\":";
            out += std::to_string(occurrence.start);
            out += ",\"end\":";
            out += std::to_string(occurrence.end);
            out += '}';
        }
        out += "]}";
    }
    pieces.back() += ']';
    return pieces;
}

} // namespace ostrel::placeholders

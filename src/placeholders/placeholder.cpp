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

} // namespace ostrel::placeholders

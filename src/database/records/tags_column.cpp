#include "database/records/tags_column.hpp"

#include <nlohmann/json.hpp>

namespace ostrel {

std::optional<std::vector<std::string>> parse_tags_column(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    // No exceptions: a parse error gives a discarded value, and trailing text is a parse error.
    auto parsed = nlohmann::ordered_json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_array())
        return std::nullopt;
    std::vector<std::string> tags;
    tags.reserve(parsed.size());
    for (const auto& element : parsed) {
        if (!element.is_string())
            return std::nullopt;
        tags.push_back(element.get<std::string>());
    }
    return tags;
}

} // namespace ostrel

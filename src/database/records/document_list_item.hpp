#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace ostrel {

// One line of the document list, filled from `document_index` (tags read as in
// `DocumentIndexEntry`, see parse_tags_column).
struct DocumentListItem {
    std::string id;
    std::string file_path;
    std::string file_name;
    std::string title;
    std::optional<std::string> category;
    std::optional<std::vector<std::string>> tags;
    std::int32_t word_count = 0;
    std::string file_modified_at;
    std::string index_status;
    std::optional<std::string> embed_status;

    bool operator==(const DocumentListItem&) const = default;
};

// The JSON object for the page: ten camelCase keys in field order, null for absent values.
nlohmann::ordered_json to_json(const DocumentListItem& item);
inline void to_json(nlohmann::ordered_json& out, const DocumentListItem& item) { out = to_json(item); }

} // namespace ostrel

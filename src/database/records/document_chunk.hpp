#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace ostrel {

// One row of `chunks` (without `file_path`), as the indexing commands give it to the page.
struct DocumentChunk {
    std::int64_t id = 0;
    std::string document_id;
    std::int32_t chunk_index = 0;
    std::string content;
    std::string content_hash;
    std::optional<std::int32_t> token_count;
    std::optional<std::int32_t> start_offset;
    std::optional<std::int32_t> end_offset;
    std::optional<std::string> section_path;
    std::string chunk_type;
    std::optional<std::string> created_at;

    bool operator==(const DocumentChunk&) const = default;
};

// The JSON object for the page: eleven camelCase keys in field order, null for absent values.
nlohmann::ordered_json to_json(const DocumentChunk& chunk);
inline void to_json(nlohmann::ordered_json& out, const DocumentChunk& chunk) { out = to_json(chunk); }

} // namespace ostrel

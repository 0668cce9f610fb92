#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace ostrel {

// One hit of a semantic search over the chunks.
struct ChunkSearchHit {
    std::int64_t chunk_id = 0;
    std::string document_id;
    std::string document_title;
    std::optional<std::string> file_path;
    std::string content;
    std::optional<std::string> section_path;
    std::optional<std::int32_t> start_offset;
    std::optional<std::int32_t> end_offset;
    float score = 0;
    std::string match_type; // which search found the hit

    bool operator==(const ChunkSearchHit&) const = default;
};

// The JSON object for the page: ten camelCase keys in field order; the score in the shortest form
// that reads back as the same 32-bit float, or null when it is not a finite number.
nlohmann::ordered_json to_json(const ChunkSearchHit& hit);
inline void to_json(nlohmann::ordered_json& out, const ChunkSearchHit& hit) { out = to_json(hit); }

} // namespace ostrel

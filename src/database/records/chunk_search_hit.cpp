#include "database/records/chunk_search_hit.hpp"

#include <cmath>

#include "database/records/json_fields.hpp"
#include "util/decode_messages.hpp"

namespace ostrel {

nlohmann::ordered_json to_json(const ChunkSearchHit& hit)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["chunkId"] = hit.chunk_id;
    out["documentId"] = hit.document_id;
    out["documentTitle"] = hit.document_title;
    out["filePath"] = optional_to_json(hit.file_path);
    out["content"] = hit.content;
    out["sectionPath"] = optional_to_json(hit.section_path);
    out["startOffset"] = optional_to_json(hit.start_offset);
    out["endOffset"] = optional_to_json(hit.end_offset);
    // The shortest decimal that reads back as the same 32-bit float: 0.4 rather than the double
    // 0.4000000059604645 that widening the float would write.
    out["score"] = std::isfinite(hit.score) ? nlohmann::ordered_json(std::stod(decode::format_shortest(hit.score)))
                                            : nlohmann::ordered_json(nullptr);
    out["matchType"] = hit.match_type;
    return out;
}

} // namespace ostrel

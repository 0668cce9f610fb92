/*
 * Writes one chunk as JSON for the page. The object keeps insertion order, so the order of the
 * assignments is the order of the keys in the output.
 */
#include "database/records/document_chunk.hpp"

#include "database/records/json_fields.hpp"

namespace ostrel {

nlohmann::ordered_json to_json(const DocumentChunk& chunk)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = chunk.id;
    out["documentId"] = chunk.document_id;
    out["chunkIndex"] = chunk.chunk_index;
    out["content"] = chunk.content;
    out["contentHash"] = chunk.content_hash;
    // An absent count is written as null, which stays distinct from a real count of 0.
    out["tokenCount"] = optional_to_json(chunk.token_count);
    out["startOffset"] = optional_to_json(chunk.start_offset);
    out["endOffset"] = optional_to_json(chunk.end_offset);
    out["sectionPath"] = optional_to_json(chunk.section_path);
    out["chunkType"] = chunk.chunk_type;
    out["createdAt"] = optional_to_json(chunk.created_at);
    return out;
}

} // namespace ostrel

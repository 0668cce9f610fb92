/*
 * Writes one line of the document list as JSON. Its keys are a subset of those of
 * `DocumentIndexEntry`, spelled the same, so a renamed key has to change in both.
 */
#include "database/records/document_list_item.hpp"

#include "database/records/json_fields.hpp"

namespace ostrel {

nlohmann::ordered_json to_json(const DocumentListItem& item)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = item.id;
    out["filePath"] = item.file_path;
    out["fileName"] = item.file_name;
    out["title"] = item.title;
    out["category"] = optional_to_json(item.category);
    out["tags"] = optional_to_json(item.tags);
    out["wordCount"] = item.word_count;
    out["fileModifiedAt"] = item.file_modified_at;
    out["indexStatus"] = item.index_status;
    out["embedStatus"] = optional_to_json(item.embed_status);
    return out;
}

} // namespace ostrel

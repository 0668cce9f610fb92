/*
 * Writes a document as JSON for the page, with its keys in the order of the assignments. Optional
 * fields keep their key and become null when absent, so the object has the same shape for every
 * document.
 */
#include "database/records/stored_document.hpp"

#include "database/records/json_fields.hpp"

namespace ostrel {

nlohmann::ordered_json to_json(const StoredDocument& document)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = document.id;
    out["title"] = document.title;
    out["content"] = document.content;
    out["contentType"] = document.content_type;
    out["summary"] = optional_to_json(document.summary);
    out["createdAt"] = document.created_at;
    out["updatedAt"] = document.updated_at;
    // Null when no deletion time is set; the key is still written.
    out["deletedAt"] = optional_to_json(document.deleted_at);
    out["filePath"] = optional_to_json(document.file_path);
    out["fileHash"] = optional_to_json(document.file_hash);
    out["lastSyncedAt"] = optional_to_json(document.last_synced_at);
    out["category"] = optional_to_json(document.category);
    out["status"] = optional_to_json(document.status);
    out["source"] = optional_to_json(document.source);
    return out;
}

// Adds nothing to the object, so command results and nested uses of the record cannot drift apart.
nlohmann::ordered_json stored_document_to_value(const StoredDocument& document)
{
    return to_json(document);
}

} // namespace ostrel

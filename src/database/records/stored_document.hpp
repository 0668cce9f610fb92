#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace ostrel {

// A document as the document commands give it back after creating, updating or fetching it.
struct StoredDocument {
    std::string id;
    std::string title;
    std::string content;
    std::string content_type;
    std::optional<std::string> summary;
    std::string created_at;
    std::string updated_at;
    std::optional<std::string> deleted_at;
    std::optional<std::string> file_path;
    std::optional<std::string> file_hash;
    std::optional<std::string> last_synced_at;
    std::optional<std::string> category;
    std::optional<std::string> status;
    std::optional<std::string> source;

    bool operator==(const StoredDocument&) const = default;
};

// The JSON object for the page: fourteen camelCase keys in field order, null for absent values.
nlohmann::ordered_json to_json(const StoredDocument& document);
inline void to_json(nlohmann::ordered_json& out, const StoredDocument& document) { out = to_json(document); }

// The document as the JSON value of a command's result (the same object as `to_json`).
nlohmann::ordered_json stored_document_to_value(const StoredDocument& document);

} // namespace ostrel

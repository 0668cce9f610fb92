#pragma once

// The records of the document details view, as the page exchanges them (camelCase keys).
//
//   DocumentDetails        {id, title, summary, tags, category, source, created, modified,
//                           status, wordCount, memory, properties}          (the answer)
//   DocumentMemoryDetails  {documentType, language, tone, constraints, focus}
//   DocumentProperty       {key, value}; value a string (text) or an array of strings (list)
//   DocumentDetailsUpdate  {title, summary, tags, category, memory, properties} (the argument
//                           `updates`; every field optional, null the same as absent)
//   DocumentMemoryUpdate   {documentType, language, tone, focus, constraints}
//
// Argument records decode by key (unknown keys ignored) or as an array of exactly their fields
// in the order above; errors name the record ("struct DocumentDetailsUpdate with 6 elements",
// "struct DocumentProperty with 2 elements", "struct DocumentMemoryUpdate with 5 elements") or
// the field ("missing field `value`"). A property value that is neither a string nor an array of
// strings fails with "data did not match any variant of untagged enum PropertyValue".

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel::documents {

// A custom property's value in its text form: one text, or a list of texts.
using PropertyValue = std::variant<std::string, std::vector<std::string>>;

struct DocumentProperty {
    std::string key;
    PropertyValue value;
    bool operator==(const DocumentProperty&) const = default;
};

struct DocumentMemoryDetails {
    std::optional<std::string> document_type;
    std::optional<std::string> language;
    std::optional<std::string> tone;
    std::vector<std::string> constraints;
    std::optional<std::string> focus;
    bool operator==(const DocumentMemoryDetails&) const = default;
};

struct DocumentDetails {
    std::string id;
    std::optional<std::string> title;
    std::optional<std::string> summary;
    std::vector<std::string> tags;
    std::optional<std::string> category;
    std::optional<std::string> source;
    std::string created;  // RFC 3339, "+00:00"; empty when unknown
    std::string modified; // likewise
    std::string status;   // "draft" or "active"
    std::uint64_t word_count = 0;
    std::optional<DocumentMemoryDetails> memory;
    std::vector<DocumentProperty> properties;
    bool operator==(const DocumentDetails&) const = default;
};

struct DocumentMemoryUpdate {
    std::optional<std::string> document_type;
    std::optional<std::string> language;
    std::optional<std::string> tone;
    std::optional<std::string> focus;
    std::optional<std::vector<std::string>> constraints;
    bool operator==(const DocumentMemoryUpdate&) const = default;
};

struct DocumentDetailsUpdate {
    std::optional<std::string> title;
    std::optional<std::string> summary;
    std::optional<std::vector<std::string>> tags;
    std::optional<std::string> category;
    std::optional<DocumentMemoryUpdate> memory;
    std::optional<std::vector<DocumentProperty>> properties;
    bool operator==(const DocumentDetailsUpdate&) const = default;
};

Result<PropertyValue> decode_property_value(const nlohmann::ordered_json& value);
Result<DocumentProperty> decode_document_property(const nlohmann::ordered_json& value);
Result<DocumentMemoryUpdate> deserialize_document_memory_update(const nlohmann::ordered_json& value);
Result<DocumentDetailsUpdate> decode_document_details_update(const nlohmann::ordered_json& value);

inline Result<DocumentDetailsUpdate> decode_json(const nlohmann::ordered_json& value, std::type_identity<DocumentDetailsUpdate>)
{
    return decode_document_details_update(value);
}

nlohmann::ordered_json to_json(const PropertyValue& value);
nlohmann::ordered_json to_json(const DocumentProperty& property);
nlohmann::ordered_json to_json(const DocumentMemoryDetails& memory);
nlohmann::ordered_json to_json(const DocumentDetails& details);
// The argument records' own JSON form (every key, null for an absent value), as the page sends
// them; decoding it gives the record back.
nlohmann::ordered_json to_json(const DocumentMemoryUpdate& update);
nlohmann::ordered_json to_json(const DocumentDetailsUpdate& update);

} // namespace ostrel::documents

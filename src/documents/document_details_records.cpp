/*
 * Converts the details view's records between JSON and C++ in both directions. Each argument
 * record has one field table, and json::read_record and json::write_fields both run on it, so key
 * names, presence and order are stated once. The RecordFields specialisations make the property
 * and memory tables reachable by type for the update record, which nests both. The two answer
 * records have no table and are written key by key. No state is kept between calls.
 */
#include "documents/document_details_records.hpp"

#include "util/json/json_fields.hpp"

namespace ostrel::documents {
namespace {

using Json = nlohmann::ordered_json;

// Fits decode_property_value to the reader signature a field table expects. On failure OSTREL_TRY
// returns the error before the assignment, so `property.value` keeps what it had.
Result<void> read_property_value(const Json& value, DocumentProperty& property)
{
    property.value = OSTREL_TRY(decode_property_value(value));
    return ok();
}

std::optional<Json> write_property_value(const DocumentProperty& property) { return to_json(property.value); }

// Fields in declaration order, the written order too; in the array form every field is there.
constexpr Field<DocumentProperty, Json> kPropertyFields[] = {
    member<Json, &DocumentProperty::key>("key", Presence::Required),
    {"value", read_property_value, write_property_value, Presence::Required},
};

// The order is part of the format: in the array form a value is known only by its place, so
// ["report", "en", null, null, null] sets the type and the language. Here `focus` comes before
// `constraints`, the reverse of the order in which DocumentMemoryDetails is written.
constexpr Field<DocumentMemoryUpdate, Json> kMemoryFields[] = {
    nullable_member<Json, &DocumentMemoryUpdate::document_type>("documentType", Presence::InArray),
    nullable_member<Json, &DocumentMemoryUpdate::language>("language", Presence::InArray),
    nullable_member<Json, &DocumentMemoryUpdate::tone>("tone", Presence::InArray),
    nullable_member<Json, &DocumentMemoryUpdate::focus>("focus", Presence::InArray),
    nullable_member<Json, &DocumentMemoryUpdate::constraints>("constraints", Presence::InArray),
};

} // namespace
} // namespace ostrel::documents

namespace ostrel {

// Specialisations have to stand before the first use that needs them, so they come ahead of
// kUpdateFields, whose `memory` and `properties` members hold these records.
template <>
struct RecordFields<documents::DocumentProperty> {
    static constexpr std::string_view expected = "struct DocumentProperty";
    // `Value` is not used: the ordered_json table is returned whichever JSON type is asked for.
    template <class Value> static constexpr const auto& table() { return documents::kPropertyFields; }
};

template <>
struct RecordFields<documents::DocumentMemoryUpdate> {
    static constexpr std::string_view expected = "struct DocumentMemoryUpdate";
    template <class Value> static constexpr const auto& table() { return documents::kMemoryFields; }
};

} // namespace ostrel

namespace ostrel::documents {
namespace {

// Null and an absent key both leave a member without a value, while "" and [] are values of their
// own. {"title": "", "tags": null} therefore gives an empty title and no tags value.
constexpr Field<DocumentDetailsUpdate, Json> kUpdateFields[] = {
    nullable_member<Json, &DocumentDetailsUpdate::title>("title", Presence::InArray),
    nullable_member<Json, &DocumentDetailsUpdate::summary>("summary", Presence::InArray),
    nullable_member<Json, &DocumentDetailsUpdate::tags>("tags", Presence::InArray),
    nullable_member<Json, &DocumentDetailsUpdate::category>("category", Presence::InArray),
    nullable_member<Json, &DocumentDetailsUpdate::memory>("memory", Presence::InArray),
    nullable_member<Json, &DocumentDetailsUpdate::properties>("properties", Presence::InArray),
};

// Gives JSON null for a missing text, so the key that receives it is still written. Both arms are
// spelled as JSON because the conditional needs one common type.
nlohmann::ordered_json optional_text(const std::optional<std::string>& text)
{
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

} // namespace

Result<PropertyValue> decode_property_value(const nlohmann::ordered_json& value)
{
    if (value.is_string())
        return PropertyValue(value.get<std::string>());
    if (value.is_array()) {
        std::vector<std::string> items;
        for (const nlohmann::ordered_json& item : value) {
            // One item that is not a string fails the whole value: ["a", 5] gives the error, not a
            // list holding "a". An empty array passes and becomes an empty list.
            if (!item.is_string())
                return fail("data did not match any variant of untagged enum PropertyValue");
            items.push_back(item.get<std::string>());
        }
        return PropertyValue(std::move(items));
    }
    return fail("data did not match any variant of untagged enum PropertyValue");
}

Result<DocumentProperty> decode_document_property(const nlohmann::ordered_json& value)
{
    return json::read_record(value, "struct DocumentProperty", kPropertyFields);
}

Result<DocumentMemoryUpdate> deserialize_document_memory_update(const nlohmann::ordered_json& value)
{
    return json::read_record(value, "struct DocumentMemoryUpdate", kMemoryFields);
}

Result<DocumentDetailsUpdate> decode_document_details_update(const nlohmann::ordered_json& value)
{
    return json::read_record(value, "struct DocumentDetailsUpdate", kUpdateFields);
}

nlohmann::ordered_json to_json(const PropertyValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    // The variant has just two alternatives, so what is not text is the list. A list of one item
    // stays an array and does not turn into a plain string.
    return nlohmann::ordered_json(std::get<std::vector<std::string>>(value));
}

nlohmann::ordered_json to_json(const DocumentProperty& property) { return json::write_fields(property, kPropertyFields); }

nlohmann::ordered_json to_json(const DocumentMemoryDetails& memory)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["documentType"] = optional_text(memory.document_type);
    out["language"] = optional_text(memory.language);
    out["tone"] = optional_text(memory.tone);
    // Unlike the optional texts, the constraints are never null: without any, the key holds [].
    out["constraints"] = memory.constraints;
    out["focus"] = optional_text(memory.focus);
    return out;
}

nlohmann::ordered_json to_json(const DocumentDetails& details)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = details.id;
    out["title"] = optional_text(details.title);
    out["summary"] = optional_text(details.summary);
    out["tags"] = details.tags;
    out["category"] = optional_text(details.category);
    out["source"] = optional_text(details.source);
    out["created"] = details.created;
    out["modified"] = details.modified;
    out["status"] = details.status;
    out["wordCount"] = details.word_count;
    // Null means the details carry no memory at all; a memory with no values is still an object
    // with its five keys.
    out["memory"] = details.memory ? to_json(*details.memory) : nlohmann::ordered_json(nullptr);
    // Starts as an explicit array because a default-constructed JSON value is null, and a document
    // without properties has to give [].
    nlohmann::ordered_json properties = nlohmann::ordered_json::array();
    for (const DocumentProperty& property : details.properties)
        properties.push_back(to_json(property));
    out["properties"] = std::move(properties);
    return out;
}

nlohmann::ordered_json to_json(const DocumentMemoryUpdate& update) { return json::write_fields(update, kMemoryFields); }

nlohmann::ordered_json to_json(const DocumentDetailsUpdate& update) { return json::write_fields(update, kUpdateFields); }

} // namespace ostrel::documents

#include "documents/document_details_records.hpp"

#include "util/json/json_reader.hpp"

namespace ostrel::documents {
namespace {

using Reader = json::ObjectReader<nlohmann::ordered_json>;

constexpr std::string_view kPropertyFields[] = {"key", "value"};
constexpr std::string_view kMemoryFields[] = {"documentType", "language", "tone", "focus", "constraints"};
constexpr std::string_view kUpdateFields[] = {"title", "summary", "tags", "category", "memory", "properties"};

template <class Read>
auto optional_of(const nlohmann::ordered_json& value, Read&& read)
    -> Result<std::optional<typename std::invoke_result_t<Read&, const nlohmann::ordered_json&>::value_type>>
{
    return json::read_optional(&value, read);
}

Result<std::string> read_string(const nlohmann::ordered_json& value)
{
    return json::read_string(value);
}

Result<std::vector<std::string>> read_strings(const nlohmann::ordered_json& value)
{
    if (!value.is_array())
        return fail(json::mismatch(value, decode::kSequence));
    std::vector<std::string> out;
    out.reserve(value.size());
    for (const nlohmann::ordered_json& item : value)
        out.push_back(OSTREL_TRY(json::read_string(item)));
    return out;
}

Result<std::vector<DocumentProperty>> read_properties(const nlohmann::ordered_json& value)
{
    if (!value.is_array())
        return fail(json::mismatch(value, decode::kSequence));
    std::vector<DocumentProperty> out;
    out.reserve(value.size());
    for (const nlohmann::ordered_json& item : value)
        out.push_back(OSTREL_TRY(decode_document_property(item)));
    return out;
}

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
    auto reader = OSTREL_TRY(Reader::open(value, "struct DocumentProperty", kPropertyFields));
    DocumentProperty property;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: property.key = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: property.value = OSTREL_TRY(decode_property_value(member->value)); break;
        default: break;
        }
    }
    OSTREL_TRY_VOID(reader.require(0));
    OSTREL_TRY_VOID(reader.require(1));
    return property;
}

Result<DocumentMemoryUpdate> deserialize_document_memory_update(const nlohmann::ordered_json& value)
{
    auto reader = OSTREL_TRY(Reader::open(value, "struct DocumentMemoryUpdate", kMemoryFields));
    DocumentMemoryUpdate update;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: update.document_type = OSTREL_TRY(optional_of(member->value, read_string)); break;
        case 1: update.language = OSTREL_TRY(optional_of(member->value, read_string)); break;
        case 2: update.tone = OSTREL_TRY(optional_of(member->value, read_string)); break;
        case 3: update.focus = OSTREL_TRY(optional_of(member->value, read_string)); break;
        case 4: update.constraints = OSTREL_TRY(optional_of(member->value, read_strings)); break;
        default: break;
        }
    }
    if (value.is_array())
        OSTREL_TRY_VOID(reader.require(std::size(kMemoryFields) - 1));
    return update;
}

Result<DocumentDetailsUpdate> decode_document_details_update(const nlohmann::ordered_json& value)
{
    auto reader = OSTREL_TRY(Reader::open(value, "struct DocumentDetailsUpdate", kUpdateFields));
    DocumentDetailsUpdate update;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: update.title = OSTREL_TRY(optional_of(member->value, read_string)); break;
        case 1: update.summary = OSTREL_TRY(optional_of(member->value, read_string)); break;
        case 2: update.tags = OSTREL_TRY(optional_of(member->value, read_strings)); break;
        case 3: update.category = OSTREL_TRY(optional_of(member->value, read_string)); break;
        case 4: update.memory = OSTREL_TRY(optional_of(member->value, deserialize_document_memory_update)); break;
        case 5: update.properties = OSTREL_TRY(optional_of(member->value, read_properties)); break;
        default: break;
        }
    }
    if (value.is_array())
        OSTREL_TRY_VOID(reader.require(std::size(kUpdateFields) - 1));
    return update;
}

nlohmann::ordered_json to_json(const PropertyValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    return nlohmann::ordered_json(std::get<std::vector<std::string>>(value));
}

nlohmann::ordered_json to_json(const DocumentProperty& property)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["key"] = property.key;
    out["value"] = to_json(property.value);
    return out;
}

nlohmann::ordered_json to_json(const DocumentMemoryDetails& memory)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["documentType"] = optional_text(memory.document_type);
    out["language"] = optional_text(memory.language);
    out["tone"] = optional_text(memory.tone);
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
    out["memory"] = details.memory ? to_json(*details.memory) : nlohmann::ordered_json(nullptr);
    nlohmann::ordered_json properties = nlohmann::ordered_json::array();
    for (const DocumentProperty& property : details.properties)
        properties.push_back(to_json(property));
    out["properties"] = std::move(properties);
    return out;
}

nlohmann::ordered_json to_json(const DocumentMemoryUpdate& update)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["documentType"] = optional_text(update.document_type);
    out["language"] = optional_text(update.language);
    out["tone"] = optional_text(update.tone);
    out["focus"] = optional_text(update.focus);
    out["constraints"] = update.constraints ? nlohmann::ordered_json(*update.constraints) : nlohmann::ordered_json(nullptr);
    return out;
}

nlohmann::ordered_json to_json(const DocumentDetailsUpdate& update)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["title"] = optional_text(update.title);
    out["summary"] = optional_text(update.summary);
    out["tags"] = update.tags ? nlohmann::ordered_json(*update.tags) : nlohmann::ordered_json(nullptr);
    out["category"] = optional_text(update.category);
    out["memory"] = update.memory ? to_json(*update.memory) : nlohmann::ordered_json(nullptr);
    if (update.properties) {
        nlohmann::ordered_json properties = nlohmann::ordered_json::array();
        for (const DocumentProperty& property : *update.properties)
            properties.push_back(to_json(property));
        out["properties"] = std::move(properties);
    } else {
        out["properties"] = nullptr;
    }
    return out;
}

} // namespace ostrel::documents

#include "filesystem/gesture_registry.hpp"

#include <nlohmann/json.hpp>

#include "util/json/json_parse.hpp"
#include "util/json/json_fields.hpp"

namespace ostrel {

namespace {

using Json = nlohmann::ordered_json;

// Both files' records are objects only.
constexpr Field<GestureEntry, Json> kEntryFields[] = {
    member<Json, &GestureEntry::path>("path", Presence::Required),
    member<Json, &GestureEntry::at>("at", Presence::Required),
};

Result<GestureEntry> read_entry(const Json& value)
{
    return json::read_record(value, "struct GestureEntry", kEntryFields, json::RecordForm::Object);
}

// The version is read for its type and not kept; the file is always written as version 1.
Result<void> read_version(const Json& value, std::vector<GestureEntry>&)
{
    OSTREL_TRY(json::read_u32(value));
    return ok();
}

std::optional<Json> write_version(const std::vector<GestureEntry>&) { return Json(1); }

Result<void> read_entries(const Json& value, std::vector<GestureEntry>& entries)
{
    if (!value.is_array())
        return fail(json::mismatch(value, decode::kSequence));
    for (const Json& item : value)
        entries.push_back(OSTREL_TRY(read_entry(item)));
    return ok();
}

std::optional<Json> write_entries(const std::vector<GestureEntry>& entries)
{
    Json list = Json::array();
    for (const GestureEntry& entry : entries)
        list.push_back(json::write_fields(entry, kEntryFields));
    return list;
}

constexpr Field<std::vector<GestureEntry>, Json> kFileFields[] = {
    {"version", read_version, write_version, Presence::Required},
    {"entries", read_entries, write_entries, Presence::Required},
};

} // namespace

Result<std::vector<GestureEntry>> parse_gesture_registry(std::string_view text)
{
    auto document = OSTREL_TRY(json::parse_strict_ordered(text));
    return json::read_record(document, "struct GestureRegistryFile", kFileFields, json::RecordForm::Object);
}

Result<std::string> serialize_gesture_registry(const std::vector<GestureEntry>& entries)
{
    const Json document = json::write_fields(entries, kFileFields);
    try {
        return document.dump(2, ' ', false, Json::error_handler_t::strict);
    } catch (const nlohmann::ordered_json::exception& error) {
        return fail(error.what());
    }
}

} // namespace ostrel

#include "filesystem/gesture_registry.hpp"

#include <nlohmann/json.hpp>

#include "util/json/json_parse.hpp"
#include "util/json/json_reader.hpp"

namespace ostrel {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kFileFields[] = {"version", "entries"};
constexpr std::string_view kEntryFields[] = {"path", "at"};

Result<json::ObjectReader<Json>> open_object(const Json& value, std::string_view expected,
                                             std::span<const std::string_view> fields)
{
    if (!value.is_object())
        return fail(json::mismatch(value, expected));
    return json::ObjectReader<Json>::open(value, expected, fields);
}

Result<GestureEntry> read_entry(const Json& value)
{
    auto object = OSTREL_TRY(open_object(value, "struct GestureEntry", kEntryFields));
    GestureEntry entry;
    while (auto member = OSTREL_TRY(object.next())) {
        if (member->index == 0)
            entry.path = OSTREL_TRY(json::read_string(member->value));
        else if (member->index == 1)
            entry.at = OSTREL_TRY(json::read_string(member->value));
    }
    OSTREL_TRY_VOID(object.require(0));
    OSTREL_TRY_VOID(object.require(1));
    return entry;
}

} // namespace

Result<std::vector<GestureEntry>> parse_gesture_registry(std::string_view text)
{
    auto document = OSTREL_TRY(json::parse_strict_ordered(text));
    auto object = OSTREL_TRY(open_object(document, "struct GestureRegistryFile", kFileFields));
    std::vector<GestureEntry> entries;
    while (auto member = OSTREL_TRY(object.next())) {
        if (member->index == 0) {
            OSTREL_TRY(json::read_u32(member->value));
        } else if (member->index == 1) {
            if (!member->value.is_array())
                return fail(json::mismatch(member->value, decode::kSequence));
            for (const Json& item : member->value)
                entries.push_back(OSTREL_TRY(read_entry(item)));
        }
    }
    OSTREL_TRY_VOID(object.require(0));
    OSTREL_TRY_VOID(object.require(1));
    return entries;
}

Result<std::string> serialize_gesture_registry(const std::vector<GestureEntry>& entries)
{
    Json list = Json::array();
    for (const GestureEntry& entry : entries) {
        Json item = Json::object();
        item["path"] = entry.path;
        item["at"] = entry.at;
        list.push_back(std::move(item));
    }
    Json document = Json::object();
    document["version"] = 1;
    document["entries"] = std::move(list);
    try {
        return document.dump(2, ' ', false, Json::error_handler_t::strict);
    } catch (const nlohmann::ordered_json::exception& error) {
        return fail(error.what());
    }
}

} // namespace ostrel

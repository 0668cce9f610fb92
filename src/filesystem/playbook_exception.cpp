#include "filesystem/playbook_exception.hpp"

#include <cmath>
#include <vector>

#include "filesystem/yaml_values.hpp"
#include "util/decode_messages.hpp"
#include "util/yaml/yaml_fields.hpp"
#include "util/yaml/yaml_scalar.hpp"

namespace ostrel {

namespace {

using yaml::Cursor;

constexpr Field<PlaybookException, Cursor> kFields[] = {
    read_only_member<Cursor, &PlaybookException::document>("document"),
    read_only_member<Cursor, &PlaybookException::playbook>("playbook"),
    read_only_member<Cursor, &PlaybookException::position>("position"),
    read_only_member<Cursor, &PlaybookException::accepted_text>("accepted_text"),
    read_only_member<Cursor, &PlaybookException::note>("note"),
    read_only_member<Cursor, &PlaybookException::date>("date"),
};

bool has_local_tag(const yaml::Node& node) { return node.tag().size() > 1 && node.tag()[0] == '!'; }

// The JSON form of a value kept under another key, or none when it has no faithful one.
std::optional<nlohmann::ordered_json> json_form(const yaml::Node& node)
{
    using Json = nlohmann::ordered_json;
    if (has_local_tag(node))
        return std::nullopt;
    switch (node.kind()) {
    case yaml::NodeKind::Scalar: {
        auto value = yaml::resolve(node);
        if (!value)
            return std::nullopt;
        switch (value->type) {
        case yaml::ScalarType::Null: return Json(nullptr);
        case yaml::ScalarType::Bool: return Json(value->boolean);
        case yaml::ScalarType::Int:
            if (auto unsigned_value = value->as_u64())
                return Json(*unsigned_value);
            if (auto signed_value = value->as_i64())
                return Json(*signed_value);
            return Json(value->as_double());
        case yaml::ScalarType::Float:
            if (!std::isfinite(value->real))
                return std::nullopt;
            return Json(value->real);
        case yaml::ScalarType::String: return Json(node.text());
        }
        return std::nullopt;
    }
    case yaml::NodeKind::Sequence: {
        Json array = Json::array();
        for (const yaml::Node& item : node.items()) {
            auto converted = json_form(item);
            if (!converted)
                return std::nullopt;
            array.push_back(std::move(*converted));
        }
        return array;
    }
    case yaml::NodeKind::Mapping: {
        Json object = Json::object();
        for (const yaml::Entry& entry : node.entries()) {
            if (!entry.key.is_scalar() || has_local_tag(entry.key))
                return std::nullopt;
            auto key = yaml::resolve(entry.key);
            if (!key || key->type == yaml::ScalarType::Null)
                return std::nullopt;
            auto converted = json_form(entry.value);
            if (!converted)
                return std::nullopt;
            object[entry.key.text()] = std::move(*converted);
        }
        return object;
    }
    }
    return std::nullopt;
}

} // namespace

bool PlaybookException::operator==(const PlaybookException& other_entry) const
{
    if (document != other_entry.document || playbook != other_entry.playbook || position != other_entry.position
        || accepted_text != other_entry.accepted_text || note != other_entry.note || date != other_entry.date
        || extra.size() != other_entry.extra.size())
        return false;
    for (auto mine = extra.begin(), theirs = other_entry.extra.begin(); mine != extra.end(); ++mine, ++theirs)
        if (mine->first != theirs->first || !yaml::equivalent(mine->second, theirs->second))
            return false;
    return true;
}

namespace {

// A key no field names is kept with its value, which must have a JSON form; such a key given
// twice is refused at its second place.
Result<void> keep_other_key(const yaml::MapReader& map, const yaml::Field& field, PlaybookException& entry)
{
    if (entry.extra.contains(field.key))
        return fail(map.cursor().error_at(field.key_mark, decode::duplicate_field(field.key)));
    yaml::Node value = OSTREL_TRY(field.value.read_value());
    if (!json_form(value))
        return fail(field.value.error("a value that has no JSON form"));
    entry.extra[field.key] = std::move(value);
    return ok();
}

} // namespace

Result<PlaybookException> visit_playbook_exceptions(const yaml::Cursor& at)
{
    return yaml::read_record(at, "struct PlaybookException", kFields, keep_other_key);
}

yaml::Node serialize_playbook_exception(const PlaybookException& entry)
{
    std::vector<yaml::Entry> entries;
    entries.push_back({yaml_key("document"), yaml_text(entry.document)});
    entries.push_back({yaml_key("playbook"), yaml_text(entry.playbook)});
    entries.push_back({yaml_key("position"), yaml_text(entry.position)});
    if (entry.accepted_text)
        entries.push_back({yaml_key("accepted_text"), yaml_text(*entry.accepted_text)});
    if (entry.note)
        entries.push_back({yaml_key("note"), yaml_text(*entry.note)});
    entries.push_back({yaml_key("date"), yaml_text(entry.date)});
    for (const auto& [key, value] : entry.extra)
        entries.push_back({yaml_key(key), value});
    return yaml::Node::mapping(std::move(entries));
}

Result<nlohmann::ordered_json> playbook_exception_json(const PlaybookException& entry)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["document"] = entry.document;
    out["playbook"] = entry.playbook;
    out["position"] = entry.position;
    if (entry.accepted_text)
        out["accepted_text"] = *entry.accepted_text;
    if (entry.note)
        out["note"] = *entry.note;
    out["date"] = entry.date;
    for (const auto& [key, value] : entry.extra) {
        auto converted = json_form(value);
        if (!converted)
            return fail("the value of `", key, "` has no JSON form");
        out[key] = std::move(*converted);
    }
    return out;
}

} // namespace ostrel

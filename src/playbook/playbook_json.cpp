/*
 * Writes the playbook records as ordered JSON and reads a playbook's content back from text. Each
 * to_json builds its object key by key, nested records go through their own overload, and
 * compact_json_text turns the finished tree into bytes. The objects keep insertion order, so the
 * order of the assignments here is the order of the output. Reading runs from
 * read_playbook_content down through read_header and read_position, with small helpers checking
 * presence and type; the first failure ends the whole read.
 */
#include "playbook/playbook_json.hpp"

#include "util/json/json_parse.hpp"
#include "util/str_cat.hpp"

namespace ostrel::playbook {

using Json = nlohmann::ordered_json;

// Both arms are spelled as Json because the conditional needs one common type. A present but empty
// string stays "" and so remains distinct from null.
Json optional_text(const std::optional<std::string>& text)
{
    return text ? Json(*text) : Json(nullptr);
}

Json text_list(const std::vector<std::string>& texts)
{
    // Starting from an explicit array makes an empty list come out as []; a default-constructed
    // Json would be written as null.
    Json out = Json::array();
    for (const std::string& text : texts)
        out.push_back(text);
    return out;
}

namespace {

// ---- the snapshot reader ----

using Read = nlohmann::json;

// Finds a key without copying: the pointer aims into `object` and lives only as long as the parsed
// tree. A missing key is an error when `required`, else a successful null pointer that the caller
// has to test. A key holding JSON null still gives a non-null pointer.
Result<const Read*> member(const Read& object, std::string_view record, std::string_view key, bool required)
{
    const auto found = object.find(key);
    if (found == object.end()) {
        if (required)
            return fail(record, " has no `", key, "`");
        return nullptr;
    }
    return &*found;
}

// Run before any member lookup so that a wrong type is reported as one: find on a value that is
// not an object simply returns end(), which would read as a missing key.
Result<const Read*> object_of(const Read& value, std::string_view record)
{
    if (!value.is_object())
        return fail(record, " must be an object");
    return &value;
}

Result<std::string> required_text(const Read& object, std::string_view record, std::string_view key)
{
    const Read* value = OSTREL_TRY(member(object, record, key, true));
    if (!value->is_string())
        return fail(record, " `", key, "` must be a string");
    return value->get<std::string>();
}

// A missing key and a JSON null both read as an absent text, while "" reads as a present empty
// one; a number such as 7 is refused.
Result<std::optional<std::string>> optional_text_member(const Read& object, std::string_view record,
                                                        std::string_view key)
{
    const Read* value = OSTREL_TRY(member(object, record, key, false));
    if (!value || value->is_null())
        return std::optional<std::string>{};
    if (!value->is_string())
        return fail(record, " `", key, "` must be a string or null");
    return std::optional<std::string>(value->get<std::string>());
}

// An empty object is a valid header with all three values absent; only a value that is not an
// object, or a field of the wrong type, fails.
Result<PlaybookHeader> read_header(const Read& value)
{
    const Read& object = *OSTREL_TRY(object_of(value, "the header"));
    PlaybookHeader header;
    header.agreement_type = OSTREL_TRY(optional_text_member(object, "the header", "agreement_type"));
    header.our_side = OSTREL_TRY(optional_text_member(object, "the header", "our_side"));
    header.governing_law = OSTREL_TRY(optional_text_member(object, "the header", "governing_law"));
    return header;
}

Result<Position> read_position(const Read& value)
{
    constexpr std::string_view kRecord = "a position";
    const Read& object = *OSTREL_TRY(object_of(value, kRecord));
    Position position;
    position.id = OSTREL_TRY(required_text(object, kRecord, "id"));
    position.title = OSTREL_TRY(required_text(object, kRecord, "title"));
    // The lookup is marked required, so a successful result is never null and is used without a
    // test. Only true and false pass; 0, 1 or "true" are refused.
    const Read* required = OSTREL_TRY(member(object, kRecord, "required", true));
    if (!required->is_boolean())
        return fail("a position `required` must be true or false");
    position.required = required->get<bool>();
    const std::string priority = OSTREL_TRY(required_text(object, kRecord, "priority"));
    // The match is exact, so "High" is refused. These words have to stay the same as those
    // priority_name writes, or written snapshots could not be read back.
    if (priority == "high")
        position.priority = Priority::High;
    else if (priority == "medium")
        position.priority = Priority::Medium;
    else if (priority == "low")
        position.priority = Priority::Low;
    else
        return fail("a position `priority` must be \"high\", \"medium\" or \"low\", not \"", priority, "\"");
    position.preferred = OSTREL_TRY(required_text(object, kRecord, "preferred"));
    const Read* acceptable = OSTREL_TRY(member(object, kRecord, "acceptable", true));
    if (!acceptable->is_array())
        return fail("a position `acceptable` must be an array of strings");
    // One entry that is not a string refuses the whole position: ["a", 3] fails, while [] gives an
    // empty list.
    for (const Read& entry : *acceptable) {
        if (!entry.is_string())
            return fail("a position `acceptable` must be an array of strings");
        position.acceptable.push_back(entry.get<std::string>());
    }
    position.unacceptable = OSTREL_TRY(optional_text_member(object, kRecord, "unacceptable"));
    position.model_wording = OSTREL_TRY(optional_text_member(object, kRecord, "model_wording"));
    position.note = OSTREL_TRY(optional_text_member(object, kRecord, "note"));
    position.source = OSTREL_TRY(optional_text_member(object, kRecord, "source"));
    return position;
}

} // namespace

Json to_json(const PlaybookHeader& header)
{
    Json out = Json::object();
    out["agreement_type"] = optional_text(header.agreement_type);
    out["our_side"] = optional_text(header.our_side);
    out["governing_law"] = optional_text(header.governing_law);
    return out;
}

Json to_json(const Position& position)
{
    // Adding, renaming or reordering an assignment changes the bytes for every position, even
    // where the new field is absent, since that is still written as null.
    Json out = Json::object();
    out["id"] = position.id;
    out["title"] = position.title;
    out["required"] = position.required;
    out["priority"] = std::string(priority_name(position.priority));
    out["preferred"] = position.preferred;
    out["acceptable"] = text_list(position.acceptable);
    out["unacceptable"] = optional_text(position.unacceptable);
    out["model_wording"] = optional_text(position.model_wording);
    out["note"] = optional_text(position.note);
    out["source"] = optional_text(position.source);
    return out;
}

namespace {

// Shared by PlaybookContent and ParsedPlaybook, which are unrelated types, hence the separate
// parameters. It adds to the object it is given, so keys the caller sets afterwards follow
// "positions".
void put_content(Json& out, const std::string& name, const std::string& description, const PlaybookHeader& header,
                 const std::vector<Position>& positions)
{
    out["name"] = name;
    out["description"] = description;
    out["header"] = to_json(header);
    Json list = Json::array();
    for (const Position& position : positions)
        list.push_back(to_json(position));
    out["positions"] = std::move(list);
}

} // namespace

Json to_json(const PlaybookContent& content)
{
    Json out = Json::object();
    put_content(out, content.name, content.description, content.header, content.positions);
    return out;
}

Json to_json(const PlaybookDiagnostic& diagnostic)
{
    Json out = Json::object();
    out["position_id"] = optional_text(diagnostic.position_id);
    out["kind"] = std::string(diagnostic_kind_name(diagnostic.kind));
    out["field"] = optional_text(diagnostic.field);
    // Written as a JSON number, so optional_text, which takes only strings, does not serve here.
    out["line"] = diagnostic.line ? Json(*diagnostic.line) : Json(nullptr);
    return out;
}

// The content keys come first and the two diagnostic lists after them, both present even when
// empty.
Json to_json(const ParsedPlaybook& parsed)
{
    Json out = Json::object();
    put_content(out, parsed.name, parsed.description, parsed.header, parsed.positions);
    Json warnings = Json::array();
    for (const PlaybookDiagnostic& diagnostic : parsed.warnings)
        warnings.push_back(to_json(diagnostic));
    Json errors = Json::array();
    for (const PlaybookDiagnostic& diagnostic : parsed.errors)
        errors.push_back(to_json(diagnostic));
    out["warnings"] = std::move(warnings);
    out["errors"] = std::move(errors);
    return out;
}

Json to_json(const PositionSummary& position)
{
    Json out = Json::object();
    out["id"] = position.id;
    out["title"] = position.title;
    out["preferred"] = position.preferred;
    out["acceptable"] = text_list(position.acceptable);
    out["unacceptable"] = optional_text(position.unacceptable);
    return out;
}

// One-way form: read_playbook_content would refuse it, as it lacks the description and the
// `required` and `priority` of its positions.
Json to_json(const PlaybookSummary& summary)
{
    Json out = Json::object();
    out["name"] = summary.name;
    out["header"] = to_json(summary.header);
    Json list = Json::array();
    for (const PositionSummary& position : summary.positions)
        list.push_back(to_json(position));
    out["positions"] = std::move(list);
    return out;
}

std::string compact_json_text(const Json& value)
{
    // Bytes that are not UTF-8 cannot come from a checked file; should any reach here they are
    // written as U+FFFD rather than ending the program.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string playbook_content_json(const PlaybookContent& content)
{
    return compact_json_text(to_json(content));
}

Result<PlaybookContent> read_playbook_content(std::string_view text)
{
    // Owns the tree that every pointer and reference below aims into, so it has to live until the
    // reading is done. The texts are copied out, so the returned content does not depend on it.
    const Read value = OSTREL_TRY(json::parse_strict(text, json::DuplicateKeys::Refuse));
    constexpr std::string_view kRecord = "the playbook";
    const Read& object = *OSTREL_TRY(object_of(value, kRecord));
    PlaybookContent content;
    content.name = OSTREL_TRY(required_text(object, kRecord, "name"));
    content.description = OSTREL_TRY(required_text(object, kRecord, "description"));
    content.header = OSTREL_TRY(read_header(*OSTREL_TRY(member(object, kRecord, "header", true))));
    const Read* positions = OSTREL_TRY(member(object, kRecord, "positions", true));
    if (!positions->is_array())
        return fail("the playbook `positions` must be an array");
    // Positions keep their array order. An empty array passes, and one bad position refuses the
    // whole playbook.
    for (const Read& position : *positions)
        content.positions.push_back(OSTREL_TRY(read_position(position)));
    return content;
}

} // namespace ostrel::playbook

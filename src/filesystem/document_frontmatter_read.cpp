// Reading a front matter's YAML text into DocumentFrontmatter.

#include <algorithm>
#include <cmath>

#include "filesystem/document_frontmatter.hpp"
#include "filesystem/document_id.hpp"
#include "filesystem/yaml_values.hpp"
#include "util/log.hpp"
#include "util/white_space.hpp"
#include "util/yaml/yaml_error.hpp"
#include "util/yaml/yaml_json.hpp"
#include "util/yaml/yaml_fields.hpp"

namespace ostrel {

namespace {

using yaml::Cursor;

constexpr std::string_view kStatusNames[] = {"draft", "active"};

// `error` (which carries its own place) under the key path of `at`.
Error under_path(const Cursor& at, const Error& error)
{
    if (at.path().empty())
        return error;
    return Error(str_cat(at.path(), ": ", error.message()));
}

Result<std::optional<std::string>> read_optional_text(const Cursor& at)
{
    return at.read_optional(&Cursor::read_string);
}

Result<std::vector<std::string>> read_text_list(const Cursor& at)
{
    auto list = OSTREL_TRY(at.read_sequence());
    std::vector<std::string> texts;
    while (auto item = OSTREL_TRY(list.next()))
        texts.push_back(OSTREL_TRY(item->read_string()));
    return texts;
}

// Whether `text` is a date alone, "YYYY-MM-DD", as many notes written by other programs hold.
bool is_date_only(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (const std::size_t digit : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[digit] < '0' || text[digit] > '9')
            return false;
    return true;
}

// A time; a date alone reads as its midnight in UTC.
Result<UtcTime> read_time(const Cursor& at)
{
    auto text = OSTREL_TRY(at.read_string());
    if (is_date_only(text))
        text += "T00:00:00Z";
    auto time = parse_datetime(text);
    if (!time)
        return fail(at.error(time.error().message()));
    return *time;
}

// A value kept as it stands, refusing local tags anywhere in it.
Result<yaml::Node> read_free_value(const Cursor& at)
{
    auto value = OSTREL_TRY(at.read_value());
    if (const yaml::Node* tagged = yaml::find_local_tag(value))
        return fail(at.error_at(tagged->mark(), yaml::kLocalTagRefused));
    return value;
}

Result<nlohmann::ordered_json> read_json_value(const Cursor& at)
{
    auto value = OSTREL_TRY(at.read_value());
    auto json = yaml::to_json(value);
    if (!json)
        return fail(under_path(at, json.error()));
    return std::move(*json);
}

// The title, or none when it is empty or "untitled" (any ASCII case) once trimmed.
Result<std::optional<std::string>> read_document_title(const Cursor& at)
{
    auto title = OSTREL_TRY(read_optional_text(at));
    if (!title)
        return std::nullopt;
    const std::string_view trimmed = trim_white_space(*title);
    if (trimmed.empty())
        return std::nullopt;
    if (trimmed.size() == 8) {
        constexpr std::string_view kUntitled = "untitled";
        bool same = true;
        for (std::size_t pos = 0; pos < 8 && same; ++pos) {
            char c = trimmed[pos];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            same = c == kUntitled[pos];
        }
        if (same)
            return std::nullopt;
    }
    return title;
}

constexpr Field<Entity, Cursor> kEntityFields[] = {
    read_only_member<Cursor, &Entity::type>("type", Presence::Required),
    read_only_member<Cursor, &Entity::value>("value", Presence::Required),
    read_only_member<Cursor, &Entity::confidence>("confidence"),
};

Result<Entity> read_entity(const Cursor& at) { return yaml::read_record(at, "struct Entity", kEntityFields); }

Result<std::vector<Entity>> read_entities(const Cursor& at)
{
    auto list = OSTREL_TRY(at.read_sequence());
    std::vector<Entity> entities;
    while (auto item = OSTREL_TRY(list.next()))
        entities.push_back(OSTREL_TRY(read_entity(*item)));
    return entities;
}

template <auto Read>
auto optional_of(const Cursor& at)
{
    return at.read_optional(Read);
}

constexpr Field<WorkflowMeta, Cursor> kWorkflowFields[] = {
    read_only_member<Cursor, &WorkflowMeta::id>("id", Presence::Required),
    read_only_member<Cursor, &WorkflowMeta::status>("status", Presence::Required),
    read_by<Cursor, &WorkflowMeta::output, optional_of<read_json_value>>("output"),
};

Result<WorkflowMeta> read_workflow(const Cursor& at) { return yaml::read_record(at, "struct WorkflowMeta", kWorkflowFields); }

// An item that does not read as an entry is kept as it stood; its error is dropped, so a bad
// item never fails the front matter.
Result<PlaybookExceptionList> read_playbook_exception_list(const Cursor& at)
{
    auto value = OSTREL_TRY(at.read_value());
    PlaybookExceptionList list;
    if (at.is_null())
        return list;
    if (!value.is_sequence()) {
        list.other_value = std::move(value);
        return list;
    }
    auto items = OSTREL_TRY(at.read_sequence());
    while (auto item = OSTREL_TRY(items.next())) {
        const yaml::Node& node = item->node();
        std::optional<Cursor> readable;
        if (node.is_mapping()) {
            readable = *item;
        } else if (node.is_scalar()) {
            // Tags are looked through: "!x ~" is a null item too.
            const Cursor untagged = items.cursor().at_index(list.entries.size() + list.unreadable.size(),
                                                            yaml::Node::scalar(node.text(), node.style()));
            if (untagged.is_null())
                readable = items.cursor().at_index(list.entries.size() + list.unreadable.size(), yaml::Node::mapping({}));
        }
        if (readable) {
            if (auto entry = visit_playbook_exceptions(*readable)) {
                list.entries.push_back(std::move(*entry));
                continue;
            }
        }
        list.unreadable.push_back(node);
    }
    return list;
}

constexpr Field<DocumentMemoryBlock, Cursor> kMemoryFields[] = {
    read_by<Cursor, &DocumentMemoryBlock::document_type, read_optional_text>("document_type"),
    read_by<Cursor, &DocumentMemoryBlock::language, read_optional_text>("language"),
    read_by<Cursor, &DocumentMemoryBlock::tone, read_optional_text>("tone"),
    read_by<Cursor, &DocumentMemoryBlock::constraints, read_text_list>("constraints"),
    read_by<Cursor, &DocumentMemoryBlock::focus, read_optional_text>("focus"),
    read_by<Cursor, &DocumentMemoryBlock::playbook_exceptions, read_playbook_exception_list>("playbook_exceptions"),
};

// A key the block does not name is kept with its value; a later one replaces an earlier.
Result<void> keep_memory_key(const yaml::MapReader&, const yaml::Field& field, DocumentMemoryBlock& block)
{
    block.extra[field.key] = OSTREL_TRY(read_free_value(field.value));
    return ok();
}

Result<DocumentMemoryBlock> read_memory_block(const Cursor& at)
{
    return yaml::read_record(at, "struct DocumentMemoryBlock", kMemoryFields, keep_memory_key);
}

Result<DocumentStatus> read_status(const Cursor& at)
{
    return OSTREL_TRY(at.read_variant(kStatusNames)) == 0 ? DocumentStatus::Draft : DocumentStatus::Active;
}

constexpr Field<DocumentFrontmatter, Cursor> kRecordFields[] = {
    read_only_member<Cursor, &DocumentFrontmatter::id>("id"),
    read_by<Cursor, &DocumentFrontmatter::title, read_document_title>("title"),
    read_by<Cursor, &DocumentFrontmatter::created, read_time>("created"),
    read_by<Cursor, &DocumentFrontmatter::modified, read_time>("modified"),
    read_by<Cursor, &DocumentFrontmatter::tags, read_text_list>("tags"),
    read_by<Cursor, &DocumentFrontmatter::category, read_optional_text>("category"),
    read_by<Cursor, &DocumentFrontmatter::status, read_status>("status"),
    read_by<Cursor, &DocumentFrontmatter::source, read_optional_text>("source"),
    read_by<Cursor, &DocumentFrontmatter::summary, read_optional_text>("summary"),
    read_by<Cursor, &DocumentFrontmatter::entities, optional_of<read_entities>>("entities"),
    read_by<Cursor, &DocumentFrontmatter::related, read_text_list>("related"),
    read_by<Cursor, &DocumentFrontmatter::parent, read_optional_text>("parent"),
    read_by<Cursor, &DocumentFrontmatter::workflow, optional_of<read_workflow>>("workflow"),
    read_by<Cursor, &DocumentFrontmatter::source_file, read_optional_text>("source_file"),
    read_by<Cursor, &DocumentFrontmatter::converted, optional_of<read_time>>("converted"),
    read_by<Cursor, &DocumentFrontmatter::ostrel, optional_of<read_memory_block>>("ostrel"),
};

// A key the front matter does not name is kept with its value, in text order.
Result<void> keep_frontmatter_key(const yaml::MapReader&, const yaml::Field& field, DocumentFrontmatter& record)
{
    record.set_extra(field.key, OSTREL_TRY(read_free_value(field.value)));
    return ok();
}

// A declared field whose value does not read as its type is left out (it keeps the value of a new
// document) and kept as it stood, with a warning naming it: one field of another shape costs the
// note none of its other fields. An id is the note's identity: one that does not read fails the
// front matter, as a fresh id drawn at every reading would make the note another each time.
Result<void> read_declared_field(const yaml::Field& field, DocumentFrontmatter& record, std::vector<std::string>& left_out)
{
    const auto& row = kRecordFields[field.index];
    auto read = row.read(field.value, record);
    if (read || row.name == "id")
        return read;
    record.unread.emplace_back(field.key, OSTREL_TRY(read_free_value(field.value)));
    left_out.push_back(field.key);
    log::get("ostrel_lib::services::document_parser")
        ->warn("Front matter field `{}` left out: {}", field.key, read.error().message());
    return ok();
}

// Without an id or times of its own, the front matter takes those of a new document. A new id is
// drawn only when it is missing: most front matter that lacks its times has its id, and every note
// indexed reads its front matter.
Result<DocumentFrontmatter> read_frontmatter(const Cursor& at)
{
    DocumentFrontmatter record;
    const auto names = field_names(kRecordFields);
    auto map = OSTREL_TRY(at.read_map("struct DocumentFrontmatter", names));
    std::vector<std::string> left_out;
    while (auto field = OSTREL_TRY(map.next())) {
        if (field->index == yaml::kUnknownField)
            OSTREL_TRY_VOID(keep_frontmatter_key(map, *field, record));
        else
            OSTREL_TRY_VOID(read_declared_field(*field, record, left_out));
    }
    auto has = [&](std::string_view key) {
        return map.seen(key) && std::find(left_out.begin(), left_out.end(), key) == left_out.end();
    };
    if (!has("id"))
        record.id = generate_document_id();
    if (!has("created") || !has("modified")) {
        const UtcTime now = now_utc();
        if (!has("created"))
            record.created = now;
        if (!has("modified"))
            record.modified = now;
    }
    return record;
}

} // namespace

Result<DocumentFrontmatter> deserialize_document_frontmatter(std::string_view yaml_text)
{
    return yaml::decode(yaml_text, read_frontmatter);
}

} // namespace ostrel

// Reading a front matter's YAML text into DocumentFrontmatter.

#include <cmath>

#include "filesystem/document_frontmatter.hpp"
#include "filesystem/frontmatter_document.hpp"
#include "filesystem/yaml_values.hpp"
#include "util/white_space.hpp"
#include "util/yaml/yaml_error.hpp"
#include "util/yaml/yaml_json.hpp"
#include "util/yaml/yaml_reader.hpp"

namespace ostrel {

namespace {

using yaml::Cursor;

constexpr std::string_view kRecordFields[] = {
    "id",       "title",  "created", "modified", "tags",     "category",    "status",    "source",
    "summary", "entities", "related", "parent",  "workflow", "source_file", "converted", "ostrel"};
enum RecordField : std::size_t {
    kId, kTitle, kCreated, kModified, kTags, kCategory, kStatus, kSource,
    kSummary, kEntities, kRelated, kParent, kWorkflow, kSourceFile, kConverted, kOstrel
};

constexpr std::string_view kEntityFields[] = {"type", "value", "confidence"};
constexpr std::string_view kWorkflowFields[] = {"id", "status", "output"};
constexpr std::string_view kMemoryFields[] = {"document_type", "language",  "tone",
                                              "constraints",   "focus",     "playbook_exceptions"};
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

Result<UtcTime> read_time(const Cursor& at)
{
    auto text = OSTREL_TRY(at.read_string());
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

Result<Entity> read_entity(const Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct Entity", kEntityFields));
    Entity entity;
    while (auto field = OSTREL_TRY(map.next())) {
        switch (field->index) {
        case 0: entity.type = OSTREL_TRY(field->value.read_string()); break;
        case 1: entity.value = OSTREL_TRY(field->value.read_string()); break;
        case 2: entity.confidence = OSTREL_TRY(field->value.read_optional(&Cursor::read_f32)); break;
        default: OSTREL_TRY_VOID(field->value.skip());
        }
    }
    OSTREL_TRY_VOID(map.require(0));
    OSTREL_TRY_VOID(map.require(1));
    return entity;
}

Result<std::vector<Entity>> read_entities(const Cursor& at)
{
    auto list = OSTREL_TRY(at.read_sequence());
    std::vector<Entity> entities;
    while (auto item = OSTREL_TRY(list.next()))
        entities.push_back(OSTREL_TRY(read_entity(*item)));
    return entities;
}

Result<WorkflowMeta> read_workflow(const Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct WorkflowMeta", kWorkflowFields));
    WorkflowMeta workflow;
    while (auto field = OSTREL_TRY(map.next())) {
        switch (field->index) {
        case 0: workflow.id = OSTREL_TRY(field->value.read_string()); break;
        case 1: workflow.status = OSTREL_TRY(field->value.read_string()); break;
        case 2: workflow.output = OSTREL_TRY(field->value.read_optional(read_json_value)); break;
        default: OSTREL_TRY_VOID(field->value.skip());
        }
    }
    OSTREL_TRY_VOID(map.require(0));
    OSTREL_TRY_VOID(map.require(1));
    return workflow;
}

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

Result<DocumentMemoryBlock> read_memory_block(const Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct DocumentMemoryBlock", kMemoryFields));
    DocumentMemoryBlock block;
    while (auto field = OSTREL_TRY(map.next())) {
        switch (field->index) {
        case 0: block.document_type = OSTREL_TRY(read_optional_text(field->value)); break;
        case 1: block.language = OSTREL_TRY(read_optional_text(field->value)); break;
        case 2: block.tone = OSTREL_TRY(read_optional_text(field->value)); break;
        case 3: block.constraints = OSTREL_TRY(read_text_list(field->value)); break;
        case 4: block.focus = OSTREL_TRY(read_optional_text(field->value)); break;
        case 5: block.playbook_exceptions = OSTREL_TRY(read_playbook_exception_list(field->value)); break;
        default: block.extra[field->key] = OSTREL_TRY(read_free_value(field->value));
        }
    }
    return block;
}

Result<DocumentFrontmatter> read_record(const Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct DocumentFrontmatter", kRecordFields));
    DocumentFrontmatter record;
    while (auto field = OSTREL_TRY(map.next())) {
        const Cursor& value = field->value;
        switch (field->index) {
        case kId: record.id = OSTREL_TRY(value.read_string()); break;
        case kTitle: record.title = OSTREL_TRY(read_document_title(value)); break;
        case kCreated: record.created = OSTREL_TRY(read_time(value)); break;
        case kModified: record.modified = OSTREL_TRY(read_time(value)); break;
        case kTags: record.tags = OSTREL_TRY(read_text_list(value)); break;
        case kCategory: record.category = OSTREL_TRY(read_optional_text(value)); break;
        case kStatus:
            record.status = OSTREL_TRY(value.read_variant(kStatusNames)) == 0 ? DocumentStatus::Draft
                                                                              : DocumentStatus::Active;
            break;
        case kSource: record.source = OSTREL_TRY(read_optional_text(value)); break;
        case kSummary: record.summary = OSTREL_TRY(read_optional_text(value)); break;
        case kEntities: record.entities = OSTREL_TRY(value.read_optional(read_entities)); break;
        case kRelated: record.related = OSTREL_TRY(read_text_list(value)); break;
        case kParent: record.parent = OSTREL_TRY(read_optional_text(value)); break;
        case kWorkflow: record.workflow = OSTREL_TRY(value.read_optional(read_workflow)); break;
        case kSourceFile: record.source_file = OSTREL_TRY(read_optional_text(value)); break;
        case kConverted: record.converted = OSTREL_TRY(value.read_optional(read_time)); break;
        case kOstrel: record.ostrel = OSTREL_TRY(value.read_optional(read_memory_block)); break;
        default: record.set_extra(field->key, OSTREL_TRY(read_free_value(value)));
        }
    }
    if (!map.seen(kId) || !map.seen(kCreated) || !map.seen(kModified)) {
        DocumentFrontmatter fresh = new_document_frontmatter();
        if (!map.seen(kId))
            record.id = std::move(fresh.id);
        if (!map.seen(kCreated))
            record.created = fresh.created;
        if (!map.seen(kModified))
            record.modified = fresh.modified;
    }
    return record;
}

} // namespace

Result<DocumentFrontmatter> deserialize_document_frontmatter(std::string_view yaml_text)
{
    return yaml::decode(yaml_text, read_record);
}

} // namespace ostrel

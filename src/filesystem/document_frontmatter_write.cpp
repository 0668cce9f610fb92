// Writing DocumentFrontmatter as YAML, and the record's equality and `extra` helpers.

#include <algorithm>

#include "filesystem/document_frontmatter.hpp"
#include "filesystem/yaml_values.hpp"
#include "util/yaml/yaml_emit.hpp"
#include "util/yaml/yaml_json.hpp"
#include "util/yaml/yaml_number.hpp"

namespace ostrel {

namespace {

using yaml::Entry;
using yaml::Node;

// The order here is the written key order as well as the set of reserved names:
// document_frontmatter_tree uses a key's position ("tags" is 4, "status" is 6) to place values
// that did not read. It has to agree with kRecordFields in the reader and with the order of the
// add calls below. A declared key missing here would be accepted by set_extra and written a second
// time from `extra`.
constexpr std::string_view kDeclaredKeys[] = {
    "id",       "title",  "created", "modified", "tags",     "category",    "status",    "source",
    "summary", "entities", "related", "parent",  "workflow", "source_file", "converted", "ostrel"};

Node time_node(UtcTime time) { return yaml_text(format_rfc3339(time, UtcSuffix::Z)); }

Node text_list(const std::vector<std::string>& texts)
{
    std::vector<Node> items;
    items.reserve(texts.size());
    for (const std::string& text : texts)
        items.push_back(yaml_text(text));
    return Node::sequence(std::move(items));
}

void add(std::vector<Entry>& entries, std::string_view key, Node value)
{
    entries.push_back({yaml_key(std::string(key)), std::move(value)});
}

// An unset text adds no entry at all, while a set but empty one is still written under its key.
void add_optional(std::vector<Entry>& entries, std::string_view key, const std::optional<std::string>& text)
{
    if (text)
        add(entries, key, yaml_text(*text));
}

Node entity_node(const Entity& entity)
{
    std::vector<Entry> entries;
    add(entries, "type", yaml_text(entity.type));
    add(entries, "value", yaml_text(entity.value));
    if (entity.confidence)
        add(entries, "confidence", yaml::number(*entity.confidence));
    return Node::mapping(std::move(entries));
}

Node workflow_node(const WorkflowMeta& workflow)
{
    std::vector<Entry> entries;
    add(entries, "id", yaml_text(workflow.id));
    add(entries, "status", yaml_text(workflow.status));
    if (workflow.output)
        add(entries, "output", yaml::from_json(*workflow.output));
    return Node::mapping(std::move(entries));
}

Node playbook_exceptions_node(const PlaybookExceptionList& list)
{
    // The kept non-list value is returned only while there are no entries. Once code adds an
    // entry, the list form is written and other_value no longer appears in the output.
    if (list.entries.empty() && list.other_value)
        return *list.other_value;
    std::vector<Node> items;
    for (const PlaybookException& entry : list.entries)
        items.push_back(serialize_playbook_exception(entry));
    // Unreadable items follow the entries, so a list read as bad, good is written back as good,
    // bad.
    for (const Node& item : list.unreadable)
        items.push_back(item);
    return Node::sequence(std::move(items));
}

Node memory_block_node(const DocumentMemoryBlock& block)
{
    std::vector<Entry> entries;
    add_optional(entries, "document_type", block.document_type);
    add_optional(entries, "language", block.language);
    add_optional(entries, "tone", block.tone);
    if (!block.constraints.empty())
        add(entries, "constraints", text_list(block.constraints));
    add_optional(entries, "focus", block.focus);
    // A list that was read as null or "[]" counts as empty, so its key disappears on the next
    // rewrite.
    if (!block.playbook_exceptions.empty())
        add(entries, "playbook_exceptions", playbook_exceptions_node(block.playbook_exceptions));
    for (const auto& [key, value] : block.extra)
        add(entries, key, value);
    return Node::mapping(std::move(entries));
}

// Compares pair by pair in iteration order. For the std::map in the memory block that is key
// order, so the order of insertion does not matter; for the vectors in DocumentFrontmatter, the
// same keys in another order compare as different.
template <class Map>
bool same_yaml_maps(const Map& a, const Map& b)
{
    // The loop below advances both iterators but tests only the first against its end, so it
    // relies on equal sizes.
    if (a.size() != b.size())
        return false;
    auto theirs = b.begin();
    for (auto mine = a.begin(); mine != a.end(); ++mine, ++theirs)
        if (mine->first != theirs->first || !yaml::equivalent(mine->second, theirs->second))
            return false;
    return true;
}

bool same_nodes(const std::vector<Node>& a, const std::vector<Node>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t item_idx = 0; item_idx < a.size(); ++item_idx)
        if (!yaml::equivalent(a[item_idx], b[item_idx]))
            return false;
    return true;
}

} // namespace

std::string_view document_status_name(DocumentStatus status)
{
    return status == DocumentStatus::Draft ? "draft" : "active";
}

bool is_declared_frontmatter_key(std::string_view key)
{
    for (std::string_view declared : kDeclaredKeys)
        if (declared == key)
            return true;
    return false;
}

bool PlaybookExceptionList::operator==(const PlaybookExceptionList& other) const
{
    // Checking here that both sides have or both lack other_value lets the last line dereference
    // the other side after testing only this one.
    if (entries != other.entries || !same_nodes(unreadable, other.unreadable)
        || other_value.has_value() != other.other_value.has_value())
        return false;
    return !other_value || yaml::equivalent(*other_value, *other.other_value);
}

bool DocumentMemoryBlock::operator==(const DocumentMemoryBlock& other) const
{
    return document_type == other.document_type && language == other.language && tone == other.tone
        && constraints == other.constraints && focus == other.focus
        && playbook_exceptions == other.playbook_exceptions && same_yaml_maps(extra, other.extra);
}

// The members are listed by hand because those holding YAML nodes go through yaml::equivalent. A
// new member takes part in equality only once it is added here.
bool DocumentFrontmatter::operator==(const DocumentFrontmatter& other) const
{
    return id == other.id && title == other.title && created == other.created && modified == other.modified
        && tags == other.tags && category == other.category && status == other.status && source == other.source
        && summary == other.summary && entities == other.entities && related == other.related
        && parent == other.parent && workflow == other.workflow && source_file == other.source_file
        && converted == other.converted && ostrel == other.ostrel && same_yaml_maps(extra, other.extra)
        && same_yaml_maps(unread, other.unread);
}

// The pointer refers into `extra`, so a later set_extra that appends a key may leave it dangling.
const yaml::Node* DocumentFrontmatter::find_extra(std::string_view key) const
{
    for (const auto& [extra_key, value] : extra)
        if (extra_key == key)
            return &value;
    return nullptr;
}

bool DocumentFrontmatter::set_extra(std::string key, yaml::Node value)
{
    if (is_declared_frontmatter_key(key))
        return false;
    // A repeated key keeps its first place and takes the last value: setting a=1, b=2, a=3 leaves
    // a=3, b=2. The reader stores undeclared keys through this method, so duplicates in a file end
    // the same way.
    for (auto& [extra_key, extra_value] : extra) {
        if (extra_key == key) {
            extra_value = std::move(value);
            return true;
        }
    }
    extra.emplace_back(std::move(key), std::move(value));
    return true;
}

// Builds the tree in three passes: the declared fields in kDeclaredKeys order, then the `unread`
// values replacing or joining them, then `extra` at the end. The second pass searches by position,
// so a field added out of order in the first would send unread values to the wrong place.
yaml::Node document_frontmatter_tree(const DocumentFrontmatter& record)
{
    std::vector<Entry> entries;
    add(entries, "id", yaml_text(record.id));
    add_optional(entries, "title", record.title);
    add(entries, "created", time_node(record.created));
    add(entries, "modified", time_node(record.modified));
    if (!record.tags.empty())
        add(entries, "tags", text_list(record.tags));
    add_optional(entries, "category", record.category);
    add(entries, "status", yaml::plain(std::string(document_status_name(record.status))));
    add_optional(entries, "source", record.source);
    add_optional(entries, "summary", record.summary);
    // Tests whether the list is set, not whether it has items, unlike tags and related: a set but
    // empty list still gets its key.
    if (record.entities) {
        std::vector<Node> items;
        for (const Entity& entity : *record.entities)
            items.push_back(entity_node(entity));
        add(entries, "entities", Node::sequence(std::move(items)));
    }
    if (!record.related.empty())
        add(entries, "related", text_list(record.related));
    add_optional(entries, "parent", record.parent);
    if (record.workflow)
        add(entries, "workflow", workflow_node(*record.workflow));
    add_optional(entries, "source_file", record.source_file);
    if (record.converted)
        add(entries, "converted", time_node(*record.converted));
    if (record.ostrel)
        add(entries, "ostrel", memory_block_node(*record.ostrel));
    // A declared key that did not read is written as it stood, in its place.
    auto declared_place = [](std::string_view key) {
        return std::find(std::begin(kDeclaredKeys), std::end(kDeclaredKeys), key) - std::begin(kDeclaredKeys);
    };
    for (const auto& [key, value] : record.unread) {
        if (!is_declared_frontmatter_key(key))
            continue;
        // Finds the first entry at or after the key's own position. With an unread "tags" (4) and
        // entries id (0), created (2), modified (3), status (6), that is status, and the value
        // goes in just before it. When no entry qualifies, place is the end and the value is
        // appended.
        auto place = std::find_if(entries.begin(), entries.end(),
                                  [&](const Entry& entry) { return declared_place(entry.key.text()) >= declared_place(key); });
        // Fields such as status and created were already added with a new document's value, so the
        // kept value replaces that entry: an unread "status: archived" overwrites "status: active"
        // instead of adding a second status key.
        if (place != entries.end() && place->key.text() == key)
            place->value = value;
        else
            entries.insert(place, {yaml_key(key), value});
    }
    // `extra` is a public member that code can fill without set_extra, so declared keys are
    // filtered again here to keep them from appearing twice in the mapping.
    for (const auto& [key, value] : record.extra)
        if (!is_declared_frontmatter_key(key))
            add(entries, key, value);
    return Node::mapping(std::move(entries));
}

Result<std::string> serialize_document_frontmatter(const DocumentFrontmatter& record)
{
    return yaml::emit(document_frontmatter_tree(record));
}

} // namespace ostrel

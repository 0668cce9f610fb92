#pragma once

// The record a document's front matter is read into and written from. Declared keys are read by
// the rule of their type, missing keys take the values of a new record (a fresh id, both times
// now, status "active"), and every key the record does not declare is kept in `extra`, in the
// order of first occurrence, and written back after the declared keys, so a user's own keys
// survive every rewrite.
//
// Written key order: id, title, created, modified, tags, category, status, source, summary,
// entities, related, parent, workflow, source_file, converted, ostrel, then `extra`. `id`,
// `created`, `modified` and `status` are always written; lists only when not empty; optional
// keys only when set (an `entities` list that is set but empty as "[]", an empty `ostrel` block
// as "{}"). Times are written in UTC with the suffix "Z".
//
// Comments, anchors and layout of the text read are not reproduced by a rewrite.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "filesystem/playbook_exception.hpp"
#include "util/result.hpp"
#include "util/time_format.hpp"
#include "util/yaml/yaml_node.hpp"

namespace ostrel {

enum class DocumentStatus : std::uint8_t { Draft, Active };

std::string_view document_status_name(DocumentStatus status); // "draft", "active"

// One item of `entities`; other keys of an item are dropped when read.
struct Entity {
    std::string type;
    std::string value;
    std::optional<float> confidence;

    bool operator==(const Entity&) const = default;
};

// The value of `workflow`; other keys are dropped when read.
struct WorkflowMeta {
    std::string id;
    std::string status;
    std::optional<nlohmann::json> output; // objects keep their keys in ascending order

    bool operator==(const WorkflowMeta&) const = default;
};

// The value of `ostrel.playbook_exceptions`: the items that read as entries, the items that did
// not (kept exactly as read and written back after the entries), or a value that is neither a
// list nor null (kept whole; then there are no entries).
struct PlaybookExceptionList {
    std::vector<PlaybookException> entries;
    std::vector<yaml::Node> unreadable;
    std::optional<yaml::Node> other_value;

    bool empty() const { return entries.empty() && unreadable.empty() && !other_value; }
    bool operator==(const PlaybookExceptionList& other) const;
};

// The value of `ostrel`: the document's memory for the AI features.
struct DocumentMemoryBlock {
    std::optional<std::string> document_type;
    std::optional<std::string> language;
    std::optional<std::string> tone;
    std::vector<std::string> constraints;
    std::optional<std::string> focus;
    PlaybookExceptionList playbook_exceptions;
    // Other keys, written after the declared ones in ascending byte order of the key.
    std::map<std::string, yaml::Node> extra;

    bool operator==(const DocumentMemoryBlock& other) const;
};

using FrontmatterExtra = std::vector<std::pair<std::string, yaml::Node>>;

struct DocumentFrontmatter {
    std::string id;
    std::optional<std::string> title;
    UtcTime created{};
    UtcTime modified{};
    std::vector<std::string> tags;
    std::optional<std::string> category;
    DocumentStatus status = DocumentStatus::Active;
    std::optional<std::string> source;
    std::optional<std::string> summary;
    std::optional<std::vector<Entity>> entities;
    std::vector<std::string> related;
    std::optional<std::string> parent;
    std::optional<WorkflowMeta> workflow;
    std::optional<std::string> source_file;
    std::optional<UtcTime> converted;
    std::optional<DocumentMemoryBlock> ostrel;
    // Top-level keys the record does not declare, in order of first occurrence. Never holds a
    // declared key: code that adds entries must leave those out (see is_declared_frontmatter_key).
    FrontmatterExtra extra;
    // Declared keys whose value did not read as their field's type ("status: archived"), as they
    // stood: the field was left out (it holds a new document's value), and the kept value is
    // written back in its place, so that a rewrite loses nothing of what the user wrote. Such a
    // field changes only where the file is changed.
    FrontmatterExtra unread;

    bool operator==(const DocumentFrontmatter& other) const;

    // The value under an undeclared key, or null.
    const yaml::Node* find_extra(std::string_view key) const;
    // Sets an undeclared key, in its place when present, else at the end. Returns false, and
    // changes nothing, for a declared key.
    bool set_extra(std::string key, yaml::Node value);
};

// True for the sixteen keys that DocumentFrontmatter declares.
bool is_declared_frontmatter_key(std::string_view key);

// Reads the YAML text of a front matter (without its fences). A time may be a date alone
// ("2025-09-04"), read as its midnight in UTC. A declared field whose value does not read as its
// type is left out and kept in `unread`, with the warning "Front matter field `<key>` left out:
// <message>" (target ostrel_lib::services::document_parser). The error, for text that is not a
// mapping or an id that does not read, is the reading's message with the key path below the top
// level and the place of the fault ("id: invalid type: sequence, expected a string at line 2
// column 5"). An empty text fails with "EOF while parsing a value".
Result<DocumentFrontmatter> deserialize_document_frontmatter(std::string_view yaml_text);

// The record as one YAML block mapping ending with a line break, without fences. Fails only for
// a record built in code with values nested beyond what YAML text can hold.
Result<std::string> serialize_document_frontmatter(const DocumentFrontmatter& record);

// The record as a YAML tree, in the written key order.
yaml::Node document_frontmatter_tree(const DocumentFrontmatter& record);

} // namespace ostrel

#pragma once

// A template file's text: the front matter (the YAML between a first line "---" and the next
// "---" line) with its `template` block, and the body after it.
//
// Every rewritten front matter follows one set of rules for its key order, kept by MappingEdit:
// setting a key that exists replaces its value in place, setting a new key appends it, and
// removing a key moves the mapping's last entry into its place. Other keys keep their values and
// order; comments and the earlier quoting are not kept (the YAML writer writes the mapping anew).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc_templates/format.hpp"
#include "util/result.hpp"
#include "util/yaml/yaml_node.hpp"

namespace ostrel::doc_templates {

// An ordered YAML mapping being edited by the rules above. Keys are found as yaml::Node::find
// finds them: the first entry whose key is a scalar of exactly that text.
class MappingEdit {
public:
    MappingEdit() = default;
    // The entries of `mapping` (none when it is not a mapping).
    explicit MappingEdit(const yaml::Node& mapping);

    const yaml::Node* find(std::string_view key) const;
    void set(std::string_view key, yaml::Node value);
    void remove(std::string_view key);
    bool empty() const { return m_entries.empty(); }
    yaml::Node to_node() const;

private:
    std::vector<yaml::Entry> m_entries;
};

enum class FrontMatterState : std::uint8_t {
    Missing,    // the text has no front matter
    Unreadable, // fences, but the YAML does not parse, or is neither a mapping nor null
    Mapping,    // a mapping (an empty front matter, or one that means null, is an empty mapping)
};

struct TemplateFrontMatter {
    FrontMatterState state = FrontMatterState::Missing;
    MappingEdit mapping; // empty unless the state is Mapping
};

struct ParsedTemplateText {
    TemplateFrontMatter front_matter;
    // With front matter: the text after the closing fence line without its leading CR and LF
    // characters. Without: the whole text, unchanged.
    std::string_view body;
};

// Never fails: what cannot be read is the Unreadable state. The body is a view into `text`.
ParsedTemplateText parse_template_text(std::string_view text);

// The text of a YAML value: a string trimmed of White_Space (none when that leaves nothing), a
// number as the reader prints it ("2024", "1.5"); none for null, booleans, collections and
// tagged values.
std::optional<std::string> yaml_scalar_text(const yaml::Node& value);

// What the `template` block of the front matter says; the defaults when there is no block or its
// value is not a mapping.
TemplateMeta parse_template_block(const MappingEdit& front_matter);

// The `template` block, appended as an empty mapping when the key is missing and replaced in
// place by one when its value is not a mapping. Edits of the returned copy reach the front matter
// through store_template_block.
MappingEdit ensure_template_block(MappingEdit& front_matter);
void store_template_block(MappingEdit& front_matter, const MappingEdit& block);

// Sets `key` to the text as a YAML string, or removes it when there is no text.
void set_optional_text(MappingEdit& mapping, std::string_view key, const std::optional<std::string>& text);

// The front matter as YAML text ending with a line break, as the template files write it. Fails
// with the writer's error.
Result<std::string> emit_front_matter(const MappingEdit& mapping);

// "---\n", the front matter as YAML, "---\n\n", and the body without its leading CR and LF
// characters. Fails with "The template could not be saved." (and a warning) when the YAML
// writer fails.
Result<std::string> compose_template_text(const MappingEdit& front_matter, std::string_view body);

} // namespace ostrel::doc_templates

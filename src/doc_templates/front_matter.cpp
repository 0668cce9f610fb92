/*
 * Takes a template text apart into front matter and body, and puts the two together again. Parsing
 * yields a state and an editable list of entries; the `template` block within it is read into a
 * TemplateMeta, or taken out as a copy, changed and stored back. Composing then writes the entries
 * between fences above the body. Entries that an edit does not touch travel along as parsed nodes,
 * so keys unknown to the library are kept.
 */
#include "doc_templates/front_matter.hpp"

#include "filesystem/frontmatter_block.hpp"
#include "filesystem/yaml_values.hpp"
#include "util/decode_messages.hpp"
#include "util/log.hpp"
#include "util/text_case.hpp"
#include "util/white_space.hpp"
#include "util/yaml/yaml_emit.hpp"
#include "util/yaml/yaml_parse.hpp"
#include "util/yaml/yaml_scalar.hpp"

namespace ostrel::doc_templates {

namespace {

// Drops only CR and LF, so the indentation of the first line of text survives.
std::string_view without_leading_line_breaks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of("\r\n");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// Gives the index of the first match, or the size of the list when there is none; callers test for
// that value. Keys that are not scalars are passed over.
std::size_t entry_index(const std::vector<yaml::Entry>& entries, std::string_view key)
{
    for (std::size_t entry_idx = 0; entry_idx < entries.size(); ++entry_idx) {
        const yaml::Node& entry_key = entries[entry_idx].key;
        if (entry_key.is_scalar() && entry_key.text() == key)
            return entry_idx;
    }
    return entries.size();
}

// Anything but pdf or html falls back to Markdown, including a missing value, a list or an unknown
// word. Case is ignored, so "PDF" gives Pdf.
TemplateOutput output_of(const yaml::Node* value)
{
    if (!value)
        return TemplateOutput::Md;
    auto text = yaml_scalar_text(*value);
    if (!text)
        return TemplateOutput::Md;
    const std::string lowered = ascii_lowercase(trim_white_space(*text));
    if (lowered == "pdf")
        return TemplateOutput::Pdf;
    if (lowered == "html")
        return TemplateOutput::Html;
    return TemplateOutput::Md;
}

// The value must resolve to a boolean: a quoted "true" is a string and does not count.
bool is_yaml_true(const yaml::Node* value)
{
    if (!value || !value->is_scalar())
        return false;
    auto resolved = yaml::resolve(*value);
    return resolved && resolved->type == yaml::ScalarType::Bool && resolved->boolean;
}

} // namespace

MappingEdit::MappingEdit(const yaml::Node& mapping) : m_entries(mapping.entries()) {}

// The pointer leads into the entry list, so a later set or remove may invalidate it.
const yaml::Node* MappingEdit::find(std::string_view key) const
{
    const std::size_t entry_idx = entry_index(m_entries, key);
    return entry_idx < m_entries.size() ? &m_entries[entry_idx].value : nullptr;
}

// An existing entry keeps its key node and its place, and only the value changes; a new key goes
// to the end.
void MappingEdit::set(std::string_view key, yaml::Node value)
{
    const std::size_t entry_idx = entry_index(m_entries, key);
    if (entry_idx < m_entries.size())
        m_entries[entry_idx].value = std::move(value);
    else
        m_entries.push_back(yaml::Entry{yaml_key(std::string(key)), std::move(value)});
}

// Removing b from a, b, c, d leaves a, d, c. An absent key changes nothing.
void MappingEdit::remove(std::string_view key)
{
    const std::size_t entry_idx = entry_index(m_entries, key);
    if (entry_idx == m_entries.size())
        return;
    // The last entry takes the removed one's place, so the others keep their order.
    if (entry_idx + 1 < m_entries.size())
        m_entries[entry_idx] = std::move(m_entries.back());
    m_entries.pop_back();
}

yaml::Node MappingEdit::to_node() const { return yaml::Node::mapping(m_entries); }

ParsedTemplateText parse_template_text(std::string_view text)
{
    const auto split = split_frontmatter(text);
    // Without front matter the body is the whole text, its leading line breaks included.
    if (!split)
        return {TemplateFrontMatter{FrontMatterState::Missing, {}}, text};

    // Starts as Unreadable, so each early return below reports that state while still handing over
    // the body. Only the branches that recognise a mapping or an empty document change it.
    ParsedTemplateText parsed{TemplateFrontMatter{FrontMatterState::Unreadable, {}}, without_leading_line_breaks(split->rest)};
    const yaml::FirstDocument document = yaml::parse_first_document(split->yaml);
    if (document.error || document.more_documents)
        return parsed;
    // Only white space or comments between the fences: no document, an empty mapping.
    if (!document.found || !document.root) {
        parsed.front_matter.state = FrontMatterState::Mapping;
        return parsed;
    }
    const yaml::Node& root = *document.root;
    // A root with an explicit tag is left Unreadable, even when it is a mapping.
    if (!root.tag().empty())
        return parsed;
    if (root.is_mapping()) {
        parsed.front_matter = {FrontMatterState::Mapping, MappingEdit(root)};
    } else if (root.is_scalar()) {
        auto resolved = yaml::resolve(root);
        // A root written as null or ~ counts as an empty mapping; a list or any other scalar stays
        // Unreadable.
        if (resolved && resolved->type == yaml::ScalarType::Null)
            parsed.front_matter.state = FrontMatterState::Mapping;
    }
    return parsed;
}

std::optional<std::string> yaml_scalar_text(const yaml::Node& value)
{
    // Lists, mappings and tagged values have no plain text here.
    if (!value.is_scalar() || !value.tag().empty())
        return std::nullopt;
    auto resolved = yaml::resolve(value);
    if (!resolved)
        return std::nullopt;
    // Numbers are accepted because an unquoted value such as version: 3 parses as an integer; it
    // gives the same text as "3" in quotes. Numbers are written from their value, strings from
    // their trimmed source. Booleans and null give none.
    switch (resolved->type) {
    case yaml::ScalarType::String: {
        const std::string_view trimmed = trim_white_space(value.text());
        if (trimmed.empty())
            return std::nullopt;
        return std::string(trimmed);
    }
    case yaml::ScalarType::Int: return resolved->integer_text();
    case yaml::ScalarType::Float: return decode::format_shortest(resolved->real);
    case yaml::ScalarType::Null:
    case yaml::ScalarType::Bool: break;
    }
    return std::nullopt;
}

TemplateMeta parse_template_block(const MappingEdit& front_matter)
{
    // A missing block, or one that is not a mapping, leaves the defaults: Markdown output and not
    // a built-in.
    TemplateMeta meta;
    const yaml::Node* block = front_matter.find("template");
    if (!block || !block->is_mapping())
        return meta;
    auto text_of = [block](std::string_view key) -> std::optional<std::string> {
        const yaml::Node* value = block->find(key);
        return value ? yaml_scalar_text(*value) : std::nullopt;
    };
    meta.name = text_of("name");
    meta.description = text_of("description");
    meta.version = text_of("version");
    meta.output = output_of(block->find("output"));
    meta.builtin = is_yaml_true(block->find("builtin"));
    return meta;
}

// Returns a copy of the block, so changes to it reach the front matter only through
// store_template_block. A value that is not a mapping is replaced at once by an empty one and is
// lost.
MappingEdit ensure_template_block(MappingEdit& front_matter)
{
    const yaml::Node* block = front_matter.find("template");
    if (!block || !block->is_mapping()) {
        front_matter.set("template", yaml::Node::mapping({}));
        return MappingEdit();
    }
    return MappingEdit(*block);
}

void store_template_block(MappingEdit& front_matter, const MappingEdit& block)
{
    front_matter.set("template", block.to_node());
}

// No text removes the key instead of leaving an empty value behind.
void set_optional_text(MappingEdit& mapping, std::string_view key, const std::optional<std::string>& text)
{
    if (text)
        mapping.set(key, yaml_text(*text));
    else
        mapping.remove(key);
}

Result<std::string> emit_front_matter(const MappingEdit& mapping) { return yaml::emit(mapping.to_node()); }

Result<std::string> compose_template_text(const MappingEdit& front_matter, std::string_view body)
{
    // Emitting comes first, so a failure returns before any text is built; the cause goes to the
    // log and the user gets the general message.
    auto yaml_block = emit_front_matter(front_matter);
    if (!yaml_block) {
        log::get(std::string(kLogTarget))->warn("doc_templates: cannot serialize frontmatter: {}", yaml_block.error().message());
        return fail(kCouldNotSaveMessage);
    }
    std::string text = "---\n";
    text += *yaml_block;
    // The closing fence is appended directly, so the emitted YAML must end with a line break.
    text += "---\n\n";
    // Together with the blank line above, this leaves exactly one empty line before the body, so
    // repeated parsing and composing does not add more.
    text += without_leading_line_breaks(body);
    return text;
}

} // namespace ostrel::doc_templates

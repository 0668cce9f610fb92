// The YAML form of a recipe.

#include "ostrels/ostrel_write.hpp"
#include "util/yaml/yaml_emit.hpp"
#include "util/yaml/yaml_json.hpp"
#include "util/yaml/yaml_number.hpp"

namespace ostrel {

namespace {

using yaml::Entry;
using yaml::Node;
using yaml::number;

// A scalar that means text; the writer picks plain, quoted or literal for it.
Node text(std::string value) { return Node::scalar(std::move(value), yaml::ScalarStyle::SingleQuoted); }

// Plain style, so the value must be one that needs no quoting: the fixed keys and the names from
// the enum tables. Free text has to go through text(), since a plain `true` or `12` would read
// back as something other than a string.
Node word(std::string_view value) { return yaml::plain(std::string(value)); }

Node boolean(bool value) { return yaml::plain(value ? "true" : "false"); }

// No texts give an empty sequence, written `[]`, not an absent member. Items go through text(), so
// a tag `1` stays a string.
Node text_list(const std::vector<std::string>& texts)
{
    std::vector<Node> items;
    items.reserve(texts.size());
    for (const std::string& item : texts)
        items.push_back(text(item));
    return Node::sequence(std::move(items));
}

// Collects entries in the order of the calls, which becomes the order of the members in the file.
// Repeated keys are not caught: adding one key twice gives two entries.
class MappingBuilder {
public:
    MappingBuilder& add(std::string_view key, Node value)
    {
        m_entries.push_back({word(key), std::move(value)});
        return *this;
    }
    // Only an unset value is left out; a set but empty string is still written, as `''`.
    MappingBuilder& add_text(std::string_view key, const std::optional<std::string>& value)
    {
        if (value)
            add(key, text(*value));
        return *this;
    }
    // Moves the entries out, so it has to be the last call on a builder.
    Node build() { return Node::mapping(std::move(m_entries)); }

private:
    std::vector<Entry> m_entries;
};

Node output_node(const OutputConfig& output)
{
    MappingBuilder map;
    map.add("type", word(output_type_name(output.type)));
    if (output.schema)
        map.add("schema", yaml::from_json(*output.schema));
    // The key appears only for a set flag, hence the constant true; absence stands for false.
    if (output.missing_clauses)
        map.add("missing_clauses", boolean(true));
    return map.build();
}

// A batch without a shared context still gives an empty mapping, so a set `batch` is not lost on
// writing.
Node batch_node(const BatchConfig& batch)
{
    MappingBuilder map;
    // The enumerator's value is the index into the name table, so Definitions (0) gives
    // "definitions". A new enumerator needs its name at the same position.
    if (batch.shared_context)
        map.add("shared_context", word(kSharedContextNames[static_cast<std::size_t>(*batch.shared_context)]));
    return map.build();
}

Node variable_node(const VariableDef& def)
{
    MappingBuilder map;
    // The name is picked by the variant's index, so the name table must keep the order of the
    // variant's alternatives.
    map.add("type", word(kVariableKindNames[def.kind.index()]));
    std::visit(
        [&](const auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, VariableDef::Text>) {
                map.add_text("default", kind.default_value).add_text("placeholder", kind.placeholder);
            } else if constexpr (std::is_same_v<Kind, VariableDef::Select>) {
                map.add("options", text_list(kind.options)).add_text("default", kind.default_value);
            } else if constexpr (std::is_same_v<Kind, VariableDef::Slider>) {
                // The bounds and the step are written whatever they hold, 0 included; only the
                // default can be absent.
                map.add("min", number(kind.min)).add("max", number(kind.max)).add("step", number(kind.step));
                if (kind.default_value)
                    map.add("default", number(*kind.default_value));
            } else {
                // This branch takes every kind not named above. Its default is no optional, so
                // false is written too.
                map.add("default", boolean(kind.default_value));
            }
            map.add_text("label", kind.label).add_text("description", kind.description);
        },
        def.kind);
    return map.build();
}

// The map iterates in byte order of the names, so an unchanged recipe gives the same text each
// time. Names are free text and therefore keys made with text(), which is why MappingBuilder, with
// its plain keys, is not used here.
Node variables_node(const std::map<std::string, VariableDef>& variables)
{
    std::vector<Entry> entries;
    entries.reserve(variables.size());
    for (const auto& [name, def] : variables)
        entries.push_back({text(name), variable_node(def)});
    return Node::mapping(std::move(entries));
}

Node params_node(const LLMParams& params)
{
    MappingBuilder map;
    if (params.temperature)
        map.add("temperature", number(*params.temperature));
    // Tests whether a value is set, not its size: a limit of 0 is written as 0.
    if (params.max_tokens)
        map.add("max_tokens", yaml::plain(std::to_string(*params.max_tokens)));
    map.add("mode", word(kExecutionModeNames[static_cast<std::size_t>(params.mode)]));
    map.add_text("model", params.model);
    return map.build();
}

Node meta_node(const OstrelMeta& meta)
{
    return MappingBuilder()
        .add("builtin", boolean(meta.builtin))
        .add("author", text(meta.author))
        .add("version", text(meta.version))
        .add("tags", text_list(meta.tags))
        .add("created", text(format_rfc3339(meta.created, UtcSuffix::Z)))
        .add("updated", text(format_rfc3339(meta.updated, UtcSuffix::Z)))
        .build();
}

Node ui_node(const OstrelUI& ui) { return MappingBuilder().add_text("icon", ui.icon).add_text("category", ui.category).build(); }

} // namespace

Node ostrel_to_yaml_tree(const Ostrel& recipe)
{
    MappingBuilder map;
    map.add("id", text(recipe.id))
        .add("name", text(recipe.name))
        .add("description", text(recipe.description))
        .add("output", output_node(recipe.output));
    if (recipe.batch)
        map.add("batch", batch_node(*recipe.batch));
    map.add("variables", variables_node(recipe.variables))
        .add("params", params_node(recipe.params))
        .add("engine", word(kEngineTypeNames[static_cast<std::size_t>(recipe.engine)]))
        .add("template", text(recipe.template_text))
        .add_text("system", recipe.system)
        .add("meta", meta_node(recipe.meta))
        .add("ui", ui_node(recipe.ui));
    // A set but empty list is written as well, as `[]`. Nothing here drops the reasons, so a
    // caller that wants a text without them must unset them first.
    if (recipe.broken_reasons)
        map.add("broken_reasons", text_list(*recipe.broken_reasons));
    return map.build();
}

Result<std::string> ostrel_to_yaml(const Ostrel& recipe) { return yaml::emit(ostrel_to_yaml_tree(recipe)); }

} // namespace ostrel

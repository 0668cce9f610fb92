/*
 * Turns a template into the starting material for a new document without writing anything. The
 * summary supplies name, kind and output, and the front matter, stripped of the keys listed below,
 * is passed on as YAML text beside the body. The summary is built from the full text, before the
 * `template` block it draws on is removed.
 */
#include "doc_templates/files.hpp"
#include "doc_templates/front_matter.hpp"
#include "doc_templates/lifecycle.hpp"
#include "doc_templates/summary.hpp"
#include "util/log.hpp"

namespace ostrel::doc_templates {

namespace {

// The template block and the document fields that identify one document or describe what was
// made of it; a new document never inherits them.
constexpr std::string_view kInstanceDroppedKeys[] = {
    "template", "id", "title", "created", "modified", "ostrel", "summary", "entities", "related", "parent",
    "source_file", "converted",
};

} // namespace

nlohmann::ordered_json to_json(const TemplateInstance& instance)
{
    nlohmann::ordered_json json;
    json["name"] = instance.name;
    json["kind"] = serialize_template_kind(instance.kind);
    json["output"] = serialize_template_output(instance.output);
    // Null means that no properties are left over; the key itself is written in both cases.
    json["extra_frontmatter"] =
        instance.extra_frontmatter ? nlohmann::ordered_json(*instance.extra_frontmatter) : nlohmann::ordered_json();
    json["body"] = instance.body;
    return json;
}

Result<TemplateInstance> instantiate_template(const std::filesystem::path& folder, std::string_view id)
{
    const auto path = OSTREL_TRY(resolve_template_path(folder, id));
    const auto text = OSTREL_TRY(read_template_text(path));
    const DocTemplateSummary summary = build_template_summary(id, path, text);

    ParsedTemplateText parsed = parse_template_text(text);
    if (parsed.front_matter.state == FrontMatterState::Unreadable)
        return fail("The properties at the top of this template can't be read. Open the file from Settings to fix them.");
    MappingEdit front_matter = std::move(parsed.front_matter.mapping);
    // Removing a key moves the last entry into its place, so the order can change: template, tags,
    // lang becomes lang, tags.
    for (std::string_view key : kInstanceDroppedKeys)
        front_matter.remove(key);

    TemplateInstance instance{summary.name, summary.kind, summary.output, std::nullopt, std::string(parsed.body)};
    // An empty mapping is left as none rather than serialized, so a template holding just the
    // dropped keys yields no extra front matter.
    if (!front_matter.empty()) {
        auto yaml_text = emit_front_matter(front_matter);
        if (!yaml_text) {
            log::get(std::string(kLogTarget))->warn("doc_templates: cannot serialize frontmatter: {}", yaml_text.error().message());
            return fail(kCouldNotReadMessage);
        }
        instance.extra_frontmatter = std::move(*yaml_text);
    }
    return instance;
}

} // namespace ostrel::doc_templates

/*
 * Builds the summary of a template from its id, path and text, without reading the disk. The id
 * alone decides the kind; description, output and the built-in mark come from the `template`
 * block, and the name falls back from that block to the body and then to the id. Unreadable front
 * matter still yields a summary, with default metadata and metadata_error set, so a listing can
 * show the file.
 */
#include "doc_templates/summary.hpp"

#include "doc_templates/front_matter.hpp"
#include "playbook/parser.hpp"
#include "util/white_space.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::doc_templates {

namespace {

std::optional<std::string> first_heading_name(std::string_view body)
{
    for (std::size_t start = 0; start <= body.size();) {
        const std::size_t end = body.find('\n', start);
        std::string_view line = body.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The first line starting with "# " settles the result, even when nothing follows it: "# "
        // and then "# Offer" gives none. "## Scope" does not match, as its second character is not
        // a space.
        if (line.starts_with("# ")) {
            const std::string_view rest = trim_white_space(line.substr(2));
            if (rest.empty())
                return std::nullopt;
            return std::string(rest);
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return std::nullopt;
}

std::string id_without_ending(std::string_view id, TemplateKind kind)
{
    // The lengths are those of ".playbook.md" and ".md", so "offer.md" gives "offer". An id
    // shorter than its ending gives an empty text instead of wrapping the subtraction.
    const std::size_t ending = kind == TemplateKind::Playbook ? 12 : 3;
    return std::string(id.substr(0, id.size() >= ending ? id.size() - ending : 0));
}

std::string display_name(std::string_view id, TemplateKind kind, const TemplateMeta& meta, std::string_view body)
{
    if (meta.name)
        return *meta.name;
    if (kind == TemplateKind::Playbook) {
        const playbook::ParsedPlaybook parsed = playbook::parse_playbook(body);
        // A playbook name of nothing but white space is passed over, and the id is used instead.
        if (!trim_white_space(parsed.name).empty())
            return parsed.name;
    } else if (auto heading = first_heading_name(body)) {
        return *heading;
    }
    return id_without_ending(id, kind);
}

} // namespace

DocTemplateSummary build_template_summary(std::string_view id, const std::filesystem::path& path, std::string_view text)
{
    const ParsedTemplateText parsed = parse_template_text(text);
    const bool metadata_error = parsed.front_matter.state == FrontMatterState::Unreadable;
    // The block is read only from a parsed mapping; in the other two states the defaults apply.
    const TemplateMeta meta = parsed.front_matter.state == FrontMatterState::Mapping
                                  ? parse_template_block(parsed.front_matter.mapping)
                                  : TemplateMeta{};
    DocTemplateSummary summary;
    summary.id = std::string(id);
    summary.kind = template_kind_of(id);
    summary.name = display_name(id, summary.kind, meta, parsed.body);
    summary.description = meta.description;
    summary.output = meta.output;
    summary.builtin = meta.builtin;
    summary.path = normalize_path_string(path_text(path));
    summary.metadata_error = metadata_error;
    return summary;
}

} // namespace ostrel::doc_templates

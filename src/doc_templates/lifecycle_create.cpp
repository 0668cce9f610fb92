/*
 * Creates template files, either from a name and a starting body or as a copy of an existing
 * template. Both paths build the front matter in memory, compose it with a body, check the size of
 * the result and hand it to write_template, which picks a free name and creates the file. The
 * template's kind is carried by the file name's ending, not by a front-matter key. Because writing
 * comes last, a refusal in an earlier step leaves no template file behind.
 */
#include "doc_templates/builtin.hpp"
#include "doc_templates/files.hpp"
#include "doc_templates/front_matter.hpp"
#include "doc_templates/lifecycle.hpp"
#include "doc_templates/summary.hpp"
#include "util/utf8.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::doc_templates {

namespace {

constexpr std::string_view kPlaybookExtension = ".playbook.md";
constexpr std::string_view kDocumentExtension = ".md";
constexpr std::string_view kAgreementPlaceholder = "[Agreement name]";

// A document starts with its name as a level-one heading, which is also where the display name is
// looked for when the front matter has none.
std::string starting_body(TemplateKind kind, const std::string& name)
{
    if (kind == TemplateKind::Document)
        return "# " + name + "\n";
    std::string body(blank_playbook_text());
    // Only the first placeholder is replaced. The blank playbook must contain it: with no match,
    // find gives npos and replace throws std::out_of_range.
    body.replace(body.find(kAgreementPlaceholder), kAgreementPlaceholder.size(), name);
    return body;
}

// The first `limit` characters (Unicode scalar values) of the text.
std::string first_characters(std::string_view text, std::size_t limit)
{
    std::size_t pos = 0;
    // The position advances by whole decoded characters, so a cut never falls inside a multi-byte
    // sequence. A text shorter than the limit comes back whole.
    for (std::size_t count = 0; pos < text.size() && count < limit; ++count)
        pos += utf8::decode_at(text, pos).length;
    return std::string(text.substr(0, pos));
}

// The stem of a copy's file name: the source stem without a trailing "-copy" or "-copy-<digits>",
// so that copies of copies stay in one series.
std::string copy_base(std::string_view stem)
{
    // The last "-copy" decides and one suffix is removed: "offer-copy-2" gives "offer" and
    // "offer-copy-copy" gives "offer-copy", while "offer-copy-edit" stays as it is.
    const std::size_t at = stem.rfind("-copy");
    if (at == std::string_view::npos)
        return std::string(stem);
    const std::string_view after = stem.substr(at + 5);
    if (after.empty())
        return std::string(stem.substr(0, at));
    if (after.size() >= 2 && after[0] == '-' &&
        after.substr(1).find_first_not_of("0123456789") == std::string_view::npos)
        return std::string(stem.substr(0, at));
    return std::string(stem);
}

// The file of a new template: a free name of the series, written exclusively.
Result<DocTemplateSummary> write_template(const std::filesystem::path& folder, std::string_view stem,
                                          std::string_view extension, const std::string& text)
{
    // The name is only known to be free at this moment. If another creation takes it before the
    // file is opened, the exclusive open fails and so does the call.
    const auto file_name = OSTREL_TRY(free_template_file_name(folder, stem, extension));
    const std::filesystem::path path = folder / file_name;
    OSTREL_TRY_VOID(write_new_template_file(path, text));
    return build_template_summary(file_name, path, text);
}

} // namespace

Result<DocTemplateSummary> create_template(const std::filesystem::path& folder, TemplateKind kind, std::string_view name,
                                           const std::optional<std::string>& body)
{
    const auto trimmed = OSTREL_TRY(validate_template_name(name));
    // The folder is ensured after the name is validated, so a bad name does not touch the disk.
    OSTREL_TRY_VOID(ensure_templates_folder(folder));

    MappingEdit front_matter;
    MappingEdit block = ensure_template_block(front_matter);
    set_optional_text(block, "name", trimmed);
    if (kind == TemplateKind::Document)
        set_optional_text(block, "output", std::string("md"));
    store_template_block(front_matter, block);

    const auto text = OSTREL_TRY(compose_template_text(front_matter, body ? *body : starting_body(kind, trimmed)));
    OSTREL_TRY_VOID(check_template_size(text.size()));
    const std::string_view extension = kind == TemplateKind::Playbook ? kPlaybookExtension : kDocumentExtension;
    return write_template(folder, template_slug(trimmed), extension, text);
}

Result<DocTemplateSummary> duplicate_template(const std::filesystem::path& folder, std::string_view id)
{
    const auto path = OSTREL_TRY(resolve_template_path(folder, id));
    const auto source_text = OSTREL_TRY(read_template_text(path));
    const DocTemplateSummary source = build_template_summary(id, path, source_text);

    ParsedTemplateText parsed = parse_template_text(source_text);
    if (parsed.front_matter.state == FrontMatterState::Unreadable)
        return fail(kUnreadablePropertiesMessage);
    MappingEdit front_matter = std::move(parsed.front_matter.mapping);
    // These keys belong to the source file and must not appear in the copy. Each removal can also
    // change the order of the keys that stay.
    for (std::string_view key : {"id", "created", "modified"})
        front_matter.remove(key);
    MappingEdit block = ensure_template_block(front_matter);
    // The suffix is added before the cut, so a source name already at the limit loses " (copy)"
    // again and the copy shows the same name.
    set_optional_text(block, "name", first_characters(source.name + " (copy)", kMaxNameChars));
    // Without this removal the copy of a built-in would itself count as built-in and be refused by
    // save and delete.
    block.remove("builtin");
    block.remove("version");
    store_template_block(front_matter, block);

    const auto text = OSTREL_TRY(compose_template_text(front_matter, parsed.body));
    OSTREL_TRY_VOID(check_template_size(text.size()));

    const bool playbook = is_playbook_file(id);
    const std::size_t ending = playbook ? kPlaybookExtension.size() : kDocumentExtension.size();
    // The ending is cut by length: "offer.playbook.md" has 17 bytes, less 12 leaves "offer".
    const std::string_view stem = id.substr(0, id.size() - ending);
    // The base is trimmed before "-copy" is added, so a long stem cannot push the suffix out of
    // the name. If "offer-copy.md" is taken, the series goes on with "offer-copy-2.md".
    return write_template(folder, trim_template_slug(copy_base(stem)) + "-copy",
                          playbook ? kPlaybookExtension : kDocumentExtension, text);
}

} // namespace ostrel::doc_templates

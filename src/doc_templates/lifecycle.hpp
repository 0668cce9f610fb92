#pragma once

// Creating, duplicating, instantiating and deleting templates, for the blocking pool. None of
// them touches the database, the write guard or a workspace document, and none sends an event.
//
// New files are created exclusively under the first free name of a series (offer.md,
// offer-2.md, ... offer-999.md): nothing is ever written over an existing file, and a name that
// another creation took at the same moment is not retried. A file created but not written whole
// is removed again. Deleting moves the file to the desktop's trash; it is never removed outright.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "doc_templates/format.hpp"

namespace ostrel::doc_templates {

// What the page needs to start a new document from a template.
struct TemplateInstance {
    std::string name;
    TemplateKind kind = TemplateKind::Document;
    TemplateOutput output = TemplateOutput::Md;
    // The remaining front-matter properties as YAML text (no "---" lines), or none.
    std::optional<std::string> extra_frontmatter;
    std::string body;
};

// The keys name, kind, output, extra_frontmatter, body, in this order.
nlohmann::ordered_json to_json(const TemplateInstance& instance);

// The file stem for a new template's name: ASCII letters and digits and Unicode Alphabetic
// characters, lower-cased; each run of anything else one "-" between them; cut to 120 bytes
// without trailing "-"; "template" when empty; "template-" before a Windows device name.
std::string template_slug(std::string_view name);

// The text cut to its longest prefix of at most 120 bytes that ends on a character boundary,
// then without trailing "-".
std::string trim_template_slug(std::string_view text);

// The first name stem + extension, stem-2 + extension, ... stem-999 + extension at which nothing
// exists (not even a broken link). Fails with "The template could not be created." when all are
// taken or a candidate is no template file name.
Result<std::string> free_template_file_name(const std::filesystem::path& folder, std::string_view stem,
                                            std::string_view extension);

// Creates the file, which must not exist yet, and writes the text. Fails with "The template could
// not be created." after the warning "doc_templates: cannot create <path>: <error>" or
// "doc_templates: cannot write <path>: <error>"; a file that was created but not written whole is
// removed.
Result<void> write_new_template_file(const std::filesystem::path& path, std::string_view text);

// A new user template of `kind` named `name`, with `body` or the kind's starting body.
Result<DocTemplateSummary> create_template(const std::filesystem::path& folder, TemplateKind kind, std::string_view name,
                                           const std::optional<std::string>& body);

// A user copy of any template, named "<name> (copy)", in the file "<stem>-copy<ending>".
Result<DocTemplateSummary> duplicate_template(const std::filesystem::path& folder, std::string_view id);

// The template's name, kind, output, remaining properties and body; writes nothing.
Result<TemplateInstance> instantiate_template(const std::filesystem::path& folder, std::string_view id);

// Moves a user template to the trash; a built-in is refused.
Result<void> delete_template(const std::filesystem::path& folder, std::string_view id);

} // namespace ostrel::doc_templates

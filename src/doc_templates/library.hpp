#pragma once

// Listing, reading and saving the templates of the library folder, for the blocking pool.
//
// Saving is optimistic: the page sends the modification time it last received, and the save
// refuses when the file's time differs, so an edit made elsewhere is never overwritten silently.
// File times are coarse, so a save could leave the file with the same whole millisecond as the
// version it replaced; the save then sets the new file's time past that millisecond, so that a
// page still holding the old time is always refused.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc_templates/format.hpp"

namespace ostrel::doc_templates {

// One template for the editor: its summary, body and modification time.
struct DocTemplate {
    DocTemplateSummary summary;
    std::string body;
    std::optional<std::uint64_t> modified_ms;
};

// The eight keys of the summary, then body and modified_ms.
nlohmann::ordered_json to_json(const DocTemplate& entry);

// The page's edit of a template.
struct TemplateUpdate {
    std::string name;
    std::optional<std::string> description;
    std::optional<TemplateOutput> output;
    std::string body;
};

// Every readable template of the folder, sorted by the lower-cased display name (byte order),
// then by id. A missing folder is an empty library; entries that cannot be resolved or read are
// left out. Fails with "The template library could not be opened." when the folder cannot be
// listed (after the warning "doc_templates: cannot list <folder>: <error>").
Result<std::vector<DocTemplateSummary>> list_templates(const std::filesystem::path& folder);

// One template; the messages of resolving and reading.
Result<DocTemplate> get_template(const std::filesystem::path& folder, std::string_view id);

// Writes the edit back to the template's file and gives its new state. Refuses, in this order:
// an id not in the library, a bad name, a long description, a file whose time is not
// `expected_modified_ms`, an unreadable file, unreadable front matter, a built-in, a text the YAML
// writer refuses, a text over 1 MB, and a replace that fails. A refused save changes nothing.
Result<DocTemplate> save_template(const std::filesystem::path& folder, std::string_view id,
                                  const TemplateUpdate& update, std::optional<std::uint64_t> expected_modified_ms);

} // namespace ostrel::doc_templates

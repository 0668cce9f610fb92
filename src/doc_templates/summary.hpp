#pragma once

// The record the page lists for a template file, made from its id, path and text.

#include <filesystem>
#include <string_view>

#include "doc_templates/format.hpp"

namespace ostrel::doc_templates {

// The summary of a template. Its display name is the first text of: the block's `name`; for a
// playbook, the playbook's title name when it holds more than white space; for a document, the
// rest of the body's first "# " line when that is not blank (later lines are not looked at); the
// id without ".playbook.md" or ".md". An unreadable front matter gives `metadata_error` and the
// block's defaults. Never fails.
DocTemplateSummary build_template_summary(std::string_view id, const std::filesystem::path& path, std::string_view text);

} // namespace ostrel::doc_templates

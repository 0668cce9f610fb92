#pragma once

// The library folder on disk: making it, turning a template id into the path of a file that lies
// directly in it, and reading a template file within the size limit. Blocking file work, for the
// blocking pool; nothing is cached, so every call sees the folder as it is now.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel::doc_templates {

// Creates the folder and its missing parents; an existing folder is accepted. Fails with
// "The template library could not be opened." after the warning
// "doc_templates: cannot create <folder>: <error>".
Result<void> ensure_templates_folder(const std::filesystem::path& folder);

// The names of the folder's entries, byte for byte; entries that cannot be read are skipped and a
// folder that cannot be listed gives none.
std::set<std::string> folder_file_names(const std::filesystem::path& folder);

// The path folder/id of a template file of the library. Fails with "This template is not in the
// library." unless the id obeys the file-name rule, folder and file both resolve, the resolved
// file's folder is the resolved library folder (so no link or name leads out of it), the file is
// a regular file (links followed), and the folder lists the id byte for byte.
Result<std::filesystem::path> resolve_template_path(const std::filesystem::path& folder, std::string_view id);

// The same, with the folder already resolved and listed once for many ids (a listing of the library).
Result<std::filesystem::path> resolve_listed_template_path(const std::filesystem::path& folder,
                                                           const std::filesystem::path& canonical_folder,
                                                           const std::set<std::string>& names, std::string_view id);

// The file's text, read to at most 1,048,577 bytes. Fails with "This template is not in the
// library." when it cannot be opened, "The template could not be read." on a read error (after
// the warning "doc_templates: cannot read <path>: <error>"), "This template is larger than 1 MB."
// and "The template is not UTF-8 text.".
Result<std::string> read_template_text(const std::filesystem::path& path);

} // namespace ostrel::doc_templates

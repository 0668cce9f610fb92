#pragma once

// Converted Markdown lives beside its source, and its front matter names the source in
// `source_file`. The free name for a new copy, and the pairs found again from the front matter.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace ostrel::convert {

// The first of <stem>.md, <stem>-2.md ... <stem>-99.md beside the source that does not exist
// (its metadata cannot be read); a stem ending in ".playbook" keeps ".playbook.md" at the end.
// The stem is "file" when it is not UTF-8. Nothing is created: the name is only free now.
// Fails with "Source path has no parent directory", or "Could not find a free markdown filename
// next to '<stem>' (tried up to -99)".
Result<std::filesystem::path> find_free_markdown_name(const std::filesystem::path& source);

// The normalised path of the first Markdown file in the source's folder whose `source_file` is
// byte for byte the source's file name, or nothing. Fails with "Invalid source path" (no file
// name, or not UTF-8), "No parent directory for: <name>", or the listing's failure.
Result<std::optional<std::string>> find_converted_markdown(const std::filesystem::path& source);

// Every (source, Markdown) pair of the folder, as normalised paths, for the sources that exist.
Result<std::vector<std::pair<std::string, std::string>>> list_source_pairs(const std::filesystem::path& folder);

} // namespace ostrel::convert

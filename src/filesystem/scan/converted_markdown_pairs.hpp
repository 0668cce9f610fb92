#pragma once

// The Markdown copies that imports leave beside their originals: a converted document names its
// original in the front-matter key `source_file`.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace ostrel {

struct ConvertedMarkdownPair {
    std::string source_file;         // the front matter's `source_file`, as written
    std::filesystem::path markdown; // the converted document

    bool operator==(const ConvertedMarkdownPair&) const = default;
};

// The files directly in `folder` (no descent) whose extension is exactly "md" and whose front
// matter, ending within the first 1024 bytes, names a `source_file`, in listing order. Files that
// cannot be read or whose front matter does not read are left out. Fails with
// "Failed to read directory: <system error>" when the folder cannot be listed.
Result<std::vector<ConvertedMarkdownPair>> list_converted_markdown_pairs(const std::filesystem::path& folder);

} // namespace ostrel

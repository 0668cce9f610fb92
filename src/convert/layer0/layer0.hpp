#pragma once

// Layer 0: a first guess at an imported document's type and language before any model sees it,
// from the converted Markdown and the source file's name alone: a fixed keyword table tried in
// order (the first keyword found as a substring decides) and the share of accented letters.
// Quick, deterministic, never fails.

#include <optional>
#include <string>
#include <string_view>

#include "filesystem/document_frontmatter.hpp"

namespace ostrel::convert {

// A memory block with at most `document_type` and `language` set; an empty block for Markdown
// that is only white space. `source_file_name` is the source's name with its extension, or empty.
// The language of a text as an ISO 639-1 code ("pl", "de", "fr" or "en") from the share of its
// accented letters among the first 2,000 characters; none for fewer than 50 letters, or for
// letters none of ASCII.
std::optional<std::string> guess_language(std::string_view markdown);

DocumentMemoryBlock bootstrap_layer0_memory(std::string_view markdown, std::string_view source_file_name);

} // namespace ostrel::convert

#pragma once

// Composing a filled document from a source text: the source's identity (the top-level
// front-matter keys `id` and `ostrel`) is taken out, then the placeholders are filled. A new
// document never inherits another's identity, whether it stood in the source or a value
// brought it in.

#include <string>
#include <string_view>

#include "placeholders/replace.hpp"
#include "util/result.hpp"

namespace ostrel::placeholders {

inline constexpr std::string_view kFrontMatterUnreadable =
    "The values make the new document's front matter unreadable; check the values used in it.";

// The text without its identity lines: in a front matter, each line whose key (before its first
// ":", trimmed, quotes stripped) is exactly `id` or `ostrel` and that does not begin with a
// blank, "#" or "-", together with the indented lines that follow it. A front matter left with
// nothing but white space goes altogether, with the line breaks after it; a body that then
// begins with a "---" line gets one "\n" in front. A text without front matter, or without
// identity lines, comes back unchanged.
std::string drop_identity_lines(std::string_view text);

// The new document's text: identity lines dropped, then filled. In the front matter each line
// break of a value becomes one space, and where a placeholder is a key's whole value a value that
// YAML would not read back as the same text is double-quoted; the body gets the values
// unchanged. Identity lines that the values brought in are dropped again.
// Fails with kFrontMatterUnreadable, writing nothing, when the front matter reads as a mapping
// with the filled placeholders standing for plain words but not with the values.
Result<std::string> compose_filled_document(std::string_view source, const PlaceholderValues& values);

} // namespace ostrel::placeholders

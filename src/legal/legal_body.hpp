#pragma once

#include <optional>
#include <string_view>

#include "legal/builtin_legal_texts.hpp"

namespace ostrel::legal {

// The body of a legal text, without its front matter. A text that begins with "---" and a line
// feed has its front matter end at the first line feed, "---", line feed that starts at byte 4 or
// later; the body is what follows those 5 bytes. A text that does not begin so, or whose block is
// never closed, is all body. Only LF line ends count: a CR LF text is all body. The result is a
// view into `text`.
//
// The manifest generator (legal_text_cut.cmake) cuts the same way; the digests in the manifest
// are of this body.
std::string_view cut_front_matter(std::string_view text);

// The body of the document `id` in `texts`, or none when the set has no text of that id.
std::optional<std::string_view> document_body(const LegalTextSet& texts, std::string_view id);

// The body of the built-in document `id` ("tos", "privacy", "subprocessors"), a view of constant
// text; none for any other id. The manifest plays no part in the lookup.
std::optional<std::string_view> document_body(std::string_view id);

} // namespace ostrel::legal

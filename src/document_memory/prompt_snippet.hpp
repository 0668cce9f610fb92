#pragma once

// The clipping of user and document text quoted into a prompt: titles, ids, summaries, memory
// fields, constraints, plan titles and flagged items.

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel::document_memory {

// The words of `text` (split at Unicode white space) joined by single spaces; when more than
// `limit` characters (Unicode scalar values) remain, the first limit − 1 of them without
// trailing white space, then "…"; then escape_frame_tags. Never fails.
std::string clip_prompt_snippet(std::string_view text, std::size_t limit);

} // namespace ostrel::document_memory

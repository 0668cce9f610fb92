#pragma once

// The document memory block (DocumentMemoryBlock, stored in the front matter under `ostrel`) as
// a prompt shows it, and the one way a rule is added to it.

#include <cstddef>
#include <string>
#include <string_view>

#include "filesystem/document_frontmatter.hpp"

namespace ostrel::document_memory {

// The most rules a block keeps; adding one more drops the oldest.
inline constexpr std::size_t kMaxMemoryConstraints = 10;

// Empty when the block has no type, language, tone or focus and no constraint. Otherwise, framed
// by "<document_memory>\n" and "\n</document_memory>", the lines that have something to say:
//   "type: … | lang: … | tone: …"  (the present ones, clipped to 64, 16 and 64 characters)
//   "rules saved with this document (…): " + the last ten constraints, each clipped to 200,
//                                  sorted in ascending byte order and joined by "; "
//   "focus: …"                     (clipped to 200)
// Clipping is clip_prompt_snippet's, which also escapes frame tags. Playbook exceptions and
// other keys are never shown.
std::string render_memory_block(const DocumentMemoryBlock& block);

// Appends `rule` to the block's constraints unless the very same text (byte for byte) is there
// already; then drops the oldest while more than kMaxMemoryConstraints remain.
void push_memory_constraint(DocumentMemoryBlock& block, std::string_view rule);

} // namespace ostrel::document_memory

#pragma once

// The document memory block as the chat prompt shows it. The least form of the memory block's
// renderer, kept here until the document memory functions have their own home.

#include <string>

#include "filesystem/document_frontmatter.hpp"

namespace ostrel::chat_context {

// Empty when the block has no type, language, tone, focus or constraint. Otherwise, framed by
// <document_memory>: "type: … | lang: … | tone: …" (the present ones, clipped to 64, 16, 64), the
// last ten constraints clipped to 200 in ascending byte order after the rules' preamble, and
// "focus: …" clipped to 200. Playbook exceptions and other keys never show.
std::string render_memory_block(const DocumentMemoryBlock& block);

} // namespace ostrel::chat_context

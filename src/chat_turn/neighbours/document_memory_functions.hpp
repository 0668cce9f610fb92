#pragma once

// The document-memory functions the chat answer's tags go through: the two marker extractors, the
// one way a rule is added, and the style directives of user messages (src/document_memory).

#include "document_memory/memory_block.hpp"
#include "document_memory/memory_markers.hpp"
#include "document_memory/style_directives.hpp"

namespace ostrel::chat_turn {

inline constexpr bool kMemoryTagsRecognised = true;
using document_memory::detect_style_directives;
using document_memory::extract_constraint_markers;
using document_memory::extract_memory_markers;
using document_memory::push_memory_constraint;

} // namespace ostrel::chat_turn

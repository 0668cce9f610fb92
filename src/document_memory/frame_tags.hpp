#pragma once

// Prompts are built from blocks framed by XML-like tags (<document>, <document_memory>,
// <user_context>, ...). Text from documents, from the user or from earlier model output is placed
// inside those frames; escape_frame_tags makes such text unable to open or close one of them.

#include <array>
#include <string>
#include <string_view>

namespace ostrel::document_memory {

// Every tag the prompt pipeline or a built-in prompt uses as a frame; compared without regard to
// ASCII case.
inline constexpr std::array<std::string_view, 16> FRAME_TAGS = {
    "role",           "document",          "planning",          "playbook",          "output_rules",
    "user_context",   "decision_rules",    "shared_context",    "tools_overview",    "document_memory",
    "document_excerpt", "memory_bootstrap", "user_preferences", "available_ostrels", "operational_state",
    "untrusted_content"};

// A copy of `text` in which every "<" that opens or closes a frame tag is written as "‹" (U+2039),
// which a model reads the same way but no frame parser takes for a tag. A "<" starts a frame tag
// when, after one optional "/", the longest run of ASCII letters, digits, "-" and "_" is one of
// FRAME_TAGS and is followed by the end of the text, Unicode white space, "/" or ">". The slash,
// the name as written, attributes and ">" are copied unchanged, and so is every other "<". A text
// without "<" costs one byte search and one copy. Never fails.
std::string escape_frame_tags(std::string_view text);

} // namespace ostrel::document_memory

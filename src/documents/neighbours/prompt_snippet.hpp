#pragma once

// The clipping of user and document text quoted into a prompt, as the chat subsystem defines it.
// Kept here until that subsystem exists; the classification reply of the document details uses it.

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel::documents {

// Every "<" that opens or closes one of the prompt's frame tags (role, document, planning,
// playbook, output_rules, user_context, decision_rules, shared_context, tools_overview,
// document_memory, document_excerpt, memory_bootstrap, user_preferences, available_ostrels,
// operational_state, untrusted_content; any ASCII case; after an optional "/", and followed by
// white space, "/", ">" or the end) becomes "‹" (U+2039). Everything else is copied.
std::string escape_frame_tags(std::string_view text);

// The words of `text` joined by single spaces; when more than `limit` characters remain, the
// first limit − 1 of them without trailing white space, then "…"; then escape_frame_tags.
std::string clip_prompt_snippet(std::string_view text, std::size_t limit);

} // namespace ostrel::documents

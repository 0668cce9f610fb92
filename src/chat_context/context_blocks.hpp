#pragma once

// The framed blocks that close the per-conversation part of a chat system prompt: the document's
// memory (or the instruction to classify a document without one), the user's place in the editor,
// the editor's state, and the open document with or without its text.

#include <optional>
#include <string>
#include <string_view>

#include "chat_context/prompt_input.hpp"

namespace ostrel::chat_context {

// The blocks joined by a blank line, in this order: the memory block when it renders anything,
// else the bootstrap instruction framed as <memory_bootstrap> (unchanged); the <user_context>
// block (kNoUserContextBlock without a user context); <operational_state> when one of its parts
// applies (plan, active annotations, traffic light, flagged items, joined by " | "); and the
// <document> block: its header, then the escaped `content` when that is not blank, the
// "(The document is currently empty.)" line when it is blank, or, when it is absent, the note on
// how to read a document that is not loaded. Never empty.
std::string render_context_blocks(const ChatPromptInput& input, std::optional<std::string_view> content);

} // namespace ostrel::chat_context

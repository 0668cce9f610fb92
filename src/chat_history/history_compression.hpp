#pragma once

// The short form of an older chat message, which the prompt pipeline sends in place of the whole
// message when the conversation is too long for the model: a user message stays as it is, a long
// system text is cut, a tool result becomes a one-line summary in square brackets and any other
// assistant text shrinks to its first paragraph, its first sentence or about 200 bytes.
//
// Lengths and positions count bytes of the UTF-8 text; a cut that falls inside a character moves
// back to its first byte, so no character is ever split. Both functions are pure and never fail:
// a tool result whose record does not read falls back to the plain-text rule (or a fixed text).

#include <string>
#include <string_view>

namespace ostrel::chat_history {

// By role, compared exactly: "user" unchanged; "system" its first 200 bytes and "..." when it is
// longer than 200 bytes; "assistant" the summary of the tool result whose marker it begins with,
// else `summarize_assistant_text`; any other role "[<role> message]".
std::string compress_history_message(std::string_view role, std::string_view content);

// The plain-text rule for assistant text: trimmed of white space ("[assistant response]" when
// nothing is left), then its first paragraph when that ends within the first 200 bytes, else its
// first sentence when that ends there, else the whole text when it has at most 200 bytes, else its
// first 200 bytes, cut back to a word boundary in their second half, and "...".
std::string summarize_assistant_text(std::string_view content);

} // namespace ostrel::chat_history

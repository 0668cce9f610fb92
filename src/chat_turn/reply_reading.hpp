#pragma once

// How the turn loop reads a model's reply or a failed call: the kind of reply, the tool results
// that stop the turn for the user, the provider errors that need their own handling, and the
// texts it hands back (the joined answer, the note on an answer cut at the length limit).

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "chat_turn/context_budget.hpp"
#include "util/result.hpp"

namespace ostrel::chat_turn {

enum class ReplyKind : std::uint8_t { Refused, CutOff, ContextFull, Empty, HasContent };

inline constexpr std::string_view kCutOffNote =
    "_The answer was cut off at the length limit. Ask to continue, or narrow the question._";

// By the stop reason first ("model_context_window_exceeded", "refusal", "max_tokens"); otherwise
// a reply with a tool use, a tool result, an image or a non-blank text has content, and one
// without (no blocks, only thinking, only blank text) is empty.
ReplyKind classify_reply(std::span<const ContentBlock> blocks, const std::optional<std::string>& stop_reason);

// A result that stops the turn to wait for the user: "AGENT_STOP:" from a tool whose definition
// says its result may stop the turn; else only the workspace-search consent card.
bool is_user_stop_result(std::string_view tool_name, std::string_view result_text);

// The local server's error for a prompt larger than its context.
bool is_context_overflow_error(const Error& error);
// The cloud proxy's refusals for an expired sign-in, a payment, a forbidden request or a rate limit.
bool is_account_or_rate_error(const Error& error);

// What becomes of an answer cut at the length limit when the follow-up call failed: kept, unless
// the failure was an account or rate refusal the user must see.
std::optional<std::string> keep_cut_answer_unless_account_error(std::optional<std::string> saved_cut_answer,
                                                                const Error& error);

// The text without trailing white space, a blank line and the cut-off note; the note alone when
// nothing is left.
std::string append_cut_off_note(std::string_view text);

// The texts of the text blocks joined by "\n".
std::string reply_text(std::span<const ContentBlock> blocks);

} // namespace ostrel::chat_turn

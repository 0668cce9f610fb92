#pragma once

// The endings of a chat turn: each fills one ChatTurnResult from the turn's state and the last
// reply. The tool calls, the staged changes, the follow-up count and the prompt's truncation
// report are the turn's in every ending but the cancelled one, which leaves out the truncation.

#include <optional>
#include <string>

#include "chat_turn/turn_state.hpp"

namespace ostrel::chat_turn {

inline constexpr std::string_view kRefusalText =
    "The cloud model declined to answer this request. Try rephrasing it, or use the local model.";
inline constexpr std::string_view kEmptyText =
    "Model returned an empty response. Try rephrasing your question or switching to a different model.";
inline constexpr std::string_view kTooLargeText =
    "This part of the document is too large for the current model's context window. Try asking about a smaller "
    "section, increase the Context Window in Settings → AI, or switch to a model with a larger window.";
inline constexpr std::string_view kRepeatedErrorsText =
    "I encountered repeated tool errors and cannot complete this operation. The model may not support the required "
    "tool calling capabilities. Try a different model or rephrase your request without document edits.";
inline constexpr std::string_view kBudgetText =
    "I gathered information from the document but couldn't complete a full answer within the tool-call limit. Try "
    "asking about a specific section.";
inline constexpr std::string_view kDoneText = "Done.";
inline constexpr std::string_view kRepeatedErrorsSeparator = "\n\n---\n";

// The answer, its memory tags written into the document and taken out of the text.
ChatTurnResult answered_ending(const ChatTurnServices& services, const ChatTurnInput& input, TurnState& state,
                               const providers::LLMChatResponse& reply, std::optional<std::string> thinking);
ChatTurnResult cut_answer_kept_ending(const ChatTurnServices& services, const ChatTurnInput& input, TurnState& state,
                                      std::string answer);
ChatTurnResult waiting_for_user_ending(const ChatTurnServices& services, const ChatTurnInput& input, TurnState& state,
                                       const providers::LLMChatResponse& reply,
                                       std::optional<std::string> thinking, std::optional<std::string> pending_data);
ChatTurnResult refused_ending(TurnState& state, const std::string& reply_model);
ChatTurnResult empty_twice_ending(TurnState& state, const std::string& reply_model);
ChatTurnResult context_overflow_ending(TurnState& state);
ChatTurnResult tools_failing_ending(const ChatTurnServices& services, const ChatTurnInput& input, TurnState& state,
                                    const providers::LLMChatResponse& reply,
                                    std::optional<std::string> thinking);
ChatTurnResult budget_spent_ending(TurnState& state, std::string content);
ChatTurnResult budget_refused_ending(TurnState& state);
// The turn failed to fit the context even for its last answer: an error, never "complete".
ChatTurnResult overflow_after_budget_ending(TurnState& state);
ChatTurnResult cancelled_ending(TurnState& state);

} // namespace ostrel::chat_turn

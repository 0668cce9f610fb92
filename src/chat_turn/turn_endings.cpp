/*
 * Builds the result of a chat turn for each way it can stop. Every ending goes through one helper
 * that moves the turn's records out of the state, and some then add thinking, pending data, memory
 * changes or the cancelled flag. Four endings first run the model's text through the memory tags,
 * which takes the write guard and the file path. The model named in the result is the reply's
 * where the caller has one, otherwise the one resolved for the turn.
 */
#include "chat_turn/turn_endings.hpp"

#include "chat_turn/answer_memory.hpp"
#include "chat_turn/reply_reading.hpp"
#include "util/white_space.hpp"

namespace ostrel::chat_turn {

namespace {

// Moves the tool calls and mutations out of the state, so one state can feed only one ending: a
// second would find those lists without their records. The retry count and the truncation report
// are copied and stay readable. The model comes by value, so passing state.resolved_model leaves
// the state's own name in place.
ChatTurnResult base_result(TurnState& state, std::string content, std::string_view status, std::string model)
{
    ChatTurnResult result;
    result.content = std::move(content);
    result.tool_calls = std::move(state.tool_calls);
    result.model = std::move(model);
    result.mutations = std::move(state.mutations);
    result.status = std::string(status);
    result.empty_retries = state.empty_retries;
    result.content_truncation = state.content_truncation;
    return result;
}

} // namespace

ChatTurnResult answered_ending(const ChatTurnServices& services, const ChatTurnInput& input, TurnState& state,
                               const providers::LLMChatResponse& reply, std::optional<std::string> thinking)
{
    AnsweredText answered =
        apply_answer_memory_tags(reply_text(reply.content), input.file_path, state.answer_ended, services.write_guard);
    ChatTurnResult result = base_result(state, std::move(answered.answer), kStatusComplete, reply.model);
    result.thinking = std::move(thinking);
    result.memory_changes = std::move(answered.memory_change);
    return result;
}

ChatTurnResult cut_answer_kept_ending(const ChatTurnServices& services, const ChatTurnInput& input, TurnState& state,
                                      std::string answer)
{
    // Passes true where answered_ending passes the state's flag. There is no reply to read here,
    // so the model is the resolved one and thinking stays unset.
    AnsweredText answered = apply_answer_memory_tags(answer, input.file_path, true, services.write_guard);
    ChatTurnResult result = base_result(state, std::move(answered.answer), kStatusComplete, state.resolved_model);
    result.memory_changes = std::move(answered.memory_change);
    return result;
}

ChatTurnResult waiting_for_user_ending(const ChatTurnServices& services, const ChatTurnInput& input, TurnState& state,
                                       const providers::LLMChatResponse& reply,
                                       std::optional<std::string> thinking, std::optional<std::string> pending_data)
{
    // The text shown beside the card is an answer too: its tags are the model's, not the user's.
    AnsweredText answered = apply_answer_memory_tags(reply_text(reply.content), input.file_path, false, services.write_guard);
    std::string text = std::move(answered.answer);
    // The check runs after the tags are taken out, so a reply made only of tags or white space
    // still shows "Done." beside the card.
    if (trim_white_space(text).empty())
        text = std::string(kDoneText);
    ChatTurnResult result = base_result(state, std::move(text), kStatusWaitingForUser, reply.model);
    result.thinking = std::move(thinking);
    result.pending_data = std::move(pending_data);
    result.memory_changes = std::move(answered.memory_change);
    return result;
}

ChatTurnResult refused_ending(TurnState& state, const std::string& reply_model)
{
    return base_result(state, std::string(kRefusalText), kStatusError, reply_model);
}

ChatTurnResult empty_twice_ending(TurnState& state, const std::string& reply_model)
{
    return base_result(state, std::string(kEmptyText), kStatusError, reply_model);
}

ChatTurnResult context_overflow_ending(TurnState& state)
{
    return base_result(state, std::string(kTooLargeText), kStatusError, state.resolved_model);
}

ChatTurnResult tools_failing_ending(const ChatTurnServices& services, const ChatTurnInput& input, TurnState& state,
                                    const providers::LLMChatResponse& reply,
                                    std::optional<std::string> thinking)
{
    std::string text = apply_answer_memory_tags(reply_text(reply.content), input.file_path, false, services.write_guard).answer;
    // An answer X becomes X, a blank line, three dashes and the errors text; with no answer the
    // errors text stands alone, without the dashes.
    text = text.empty() ? std::string(kRepeatedErrorsText)
                        : text + std::string(kRepeatedErrorsSeparator) + std::string(kRepeatedErrorsText);
    ChatTurnResult result = base_result(state, std::move(text), kStatusError, reply.model);
    result.thinking = std::move(thinking);
    return result;
}

ChatTurnResult budget_spent_ending(TurnState& state, std::string content)
{
    // Blank content, such as two line breaks, counts as no answer, yet the status stays complete.
    if (trim_white_space(content).empty())
        content = std::string(kBudgetText);
    return base_result(state, std::move(content), kStatusComplete, state.resolved_model);
}

ChatTurnResult budget_refused_ending(TurnState& state)
{
    return base_result(state, std::string(kRefusalText), kStatusError, state.resolved_model);
}

ChatTurnResult overflow_after_budget_ending(TurnState& state)
{
    return base_result(state, std::string(kTooLargeText), kStatusError, state.resolved_model);
}

ChatTurnResult cancelled_ending(TurnState& state)
{
    ChatTurnResult result = base_result(state, std::string(), kStatusCancelled, state.resolved_model);
    result.cancelled = true;
    // The helper has already copied the report in, so it has to be taken out afterwards; the tool
    // calls and mutations made so far stay in the result.
    result.content_truncation.reset();
    return result;
}

} // namespace ostrel::chat_turn

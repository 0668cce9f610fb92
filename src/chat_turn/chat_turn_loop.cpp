/*
 * Drives a prepared turn to its result: each pass sends the conversation, classifies the reply,
 * and then retries the step, runs the requested tools and goes round again, or hands over to one
 * of the turn endings. The conversation, token budget, tier and retry marks live in one TurnState
 * that the helpers share and change, so the order of the steps matters. A tool batch appends the
 * assistant reply, then one user message with the results, and only then may the tier change for
 * the next request. A reply cut at the output limit is set aside while its step is retried, so a
 * failed retry can still end with that text.
 */
#include <algorithm>

#include "chat_context/guidance_blocks.hpp"
#include "chat_context/prompt_text.hpp"
#include "chat_tools/tool_catalogue.hpp"
#include "chat_turn/answer_memory.hpp"
#include "chat_turn/reply_reading.hpp"
#include "chat_turn/search_consent.hpp"
#include "chat_turn/tool_input_validation.hpp"
#include "chat_turn/turn_endings.hpp"
#include "chat_turn/turn_state.hpp"
#include "costs/cost_log.hpp"
#include "engine/chat_engine.hpp"
#include "prompts/prompt_registry.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"
#include "util/white_space.hpp"

namespace ostrel::chat_turn {

namespace {

using chat_context::ModelTier;
using providers::ContentBlock;
using providers::LLMChatMessage;
using providers::LLMChatResponse;

// Must stay below the stop count: a turn that escalates after its second failing batch then has
// one more batch on the larger tier before the third failure ends it.
constexpr std::uint32_t kFailingBatchesBeforeEscalation = 2;
constexpr std::uint32_t kFailingBatchesBeforeStop = 3;
constexpr float kTemperature = 0.7F;
// Stripped from a stopping tool result before the rest is handed on as the pending data.
constexpr std::string_view kStopPrefix = "AGENT_STOP:";
constexpr std::string_view kEmptyFollowUp =
    "Please provide a final answer based on the information gathered so far. Answer in the language of the "
    "conversation.";
constexpr std::string_view kWorkspaceSearchNote =
    "Searched other documents in the workspace with the user's permission for this turn; each result below names "
    "its document.";

auto logger()
{
    return log::get(kChatLogTarget);
}

// For log lines only: a value x prints as Some("x") and an absent one as None, so an empty string
// can be told from no value.
std::string debug_text(const std::optional<std::string>& value)
{
    return value ? "Some(\"" + *value + "\")" : std::string("None");
}

std::optional<std::string> model_mode(const ChatTurnInput& input, const TurnState& state)
{
    // A model named by the user decides by itself, and a local turn has no mode, so both give
    // nothing. Otherwise the current tier decides, which means the mode can change within a turn:
    // Haiku gives "fast", and after an escalation to Sonnet the next request says "quality".
    if (input.model || !state.is_cloud())
        return std::nullopt;
    return state.tier == ModelTier::Local || state.tier == ModelTier::Haiku ? "fast" : "quality";
}

providers::LLMChatRequest build_request(const ChatTurnInput& input, const TurnState& state,
                                        std::vector<LLMChatMessage> messages,
                                        std::vector<providers::ChatToolDefinition> tools, std::uint32_t max_tokens)
{
    providers::LLMChatRequest request;
    // An index into the messages, so whoever passes in a changed list may append to it but must
    // not insert or remove anything before this position.
    request.current_turn_start = state.markers.turn_start;
    request.messages = std::move(messages);
    request.tools = std::move(tools);
    request.options.model = input.model;
    request.options.model_mode = model_mode(input, state);
    request.options.system = state.system;
    request.options.system_blocks = state.system_blocks;
    request.options.max_tokens = max_tokens;
    request.options.temperature = kTemperature;
    request.options.workload_kind = providers::WorkloadKind::AgentTurn;
    return request;
}

// The turn's Stop as the model calls see it: a Stop ends the call under way at once.
std::stop_token stop_token_of(const ChatTurnServices& services)
{
    // Without a cancel flag this is a default stop_token, on which a stop can never be requested,
    // so the calls simply run to their end.
    return services.cancel_flag ? services.cancel_flag->token() : std::stop_token();
}

bool cancel_requested(const ChatTurnServices& services)
{
    return services.cancel_flag && services.cancel_flag->is_set();
}

// The ending of a turn stopped while a model or tool call ran. Whatever the call gave back (a
// reply that came in just before the Stop, or the stopped transfer's failure) is dropped: no tool
// it asks for runs and no answer of it is kept.
ChatTurnResult stopped_during_call(TurnState& state, std::string_view during)
{
    logger()->info("[Chat] Cancelled by user during {} of iteration {} — stopping agent loop ({} tool call(s), {} "
                   "mutation(s) so far).",
                   during, state.iteration, state.tool_calls.size(), state.mutations.size());
    return cancelled_ending(state);
}

Result<LLMChatResponse> call_model(const ChatTurnServices& services, const ChatTurnInput& input,
                                   const TurnState& state, std::uint32_t max_tokens)
{
    // Sends a copy of the conversation. The state keeps its own list, so a retry can trim that
    // list and call this again.
    return services.provider->chat(build_request(input, state, state.messages, state.request_tools, max_tokens),
                                   stop_token_of(services));
}

// Joins the readable thinking blocks with line breaks. Redacted blocks are left out, and a reply
// without thinking gives nothing rather than an empty string.
std::optional<std::string> thinking_text(std::span<const ContentBlock> blocks)
{
    std::optional<std::string> joined;
    for (const auto& block : blocks)
        if (const auto* thinking = std::get_if<providers::ThinkingBlock>(&block))
            joined = joined ? *joined + "\n" + thinking->thinking : thinking->thinking;
    return joined;
}

bool has_tool_use(std::span<const ContentBlock> blocks)
{
    return std::any_of(blocks.begin(), blocks.end(),
                       [](const ContentBlock& block) { return std::holds_alternative<providers::ToolUseBlock>(block); });
}

// Reads the tier, zones and message count from the state, so it has to run before the reply is
// appended and before an escalation or tier switch; later the record would describe the next
// request instead of this one.
void log_cost(const ChatTurnServices& services, const ChatTurnInput& input, const TurnState& state,
              const LLMChatResponse& reply, const std::string& model_used)
{
    costs::RequestCost cost;
    cost.document_id = state.working_copy.document_id;
    cost.provider = services.provider_type;
    cost.model = model_used;
    cost.usage = reply.usage;
    cost.zones = state.zones;
    // Capped rather than wrapped, should the count ever exceed 32 bits.
    cost.messages_total = static_cast<std::uint32_t>(std::min<std::size_t>(state.messages.size(), UINT32_MAX));
    // The tier is recorded only when routing chose it; otherwise the field stays unset.
    if (state.routing.automatic)
        cost.routed_tier = std::string(chat_context::tier_name(state.tier));
    cost.routing_reason = state.routing.reason;
    cost.user_model_override = input.model.has_value();
    costs::log_request_cost(services.database, cost);
}

// The tier of the requests after the first tool batch: the execution tier, unless the turn's
// signed reasoning would have to be replayed to a model of another tier.
void switch_to_execution_tier(TurnState& state)
{
    const ModelTier execution = state.routing.execution;
    // An escalated turn stays where it is: without this check the switch after the next batch
    // would put it back on the tier that kept failing.
    if (!state.routing.automatic || state.escalated || state.tier == execution)
        return;
    const bool cheaper = execution == ModelTier::Local || execution == ModelTier::Haiku;
    const bool planning_large = state.tier == ModelTier::Sonnet || state.tier == ModelTier::Opus;
    // Only a cloud step down from a large tier needs the scan. Opus to Sonnet switches at once,
    // while Opus to Haiku first looks for signed or redacted thinking in the assistant messages of
    // this turn.
    if (state.is_cloud() && cheaper && planning_large && state.markers.turn_start) {
        for (std::size_t i = *state.markers.turn_start + 1; i < state.messages.size(); ++i) {
            const auto& message = state.messages[i];
            if (message.role != "assistant")
                continue;
            for (const auto& block : message.content) {
                const auto* thinking = std::get_if<providers::ThinkingBlock>(&block);
                // One such block is enough to stay on the planning tier for now. The question is
                // asked again after the next tool batch, against the messages as they are then.
                if ((thinking && thinking->signature) || std::holds_alternative<providers::RedactedThinkingBlock>(block))
                    return;
            }
        }
    }
    logger()->info("[Router] Switching {} → {} (planning → execution)", chat_context::tier_display_name(state.tier),
                   chat_context::tier_display_name(execution));
    state.tier = execution;
}

// The characters one tool result may take: 4 for every 2 tokens left, within 4000 … 30000.
std::uint64_t result_char_budget(const ContextBudget& budget)
{
    // With a window of 32000, an output budget of 4000 and 18000 tokens used, 10000 are left and a
    // result may take 20000 characters. With 1000 left the formula gives 2000, which the floor
    // lifts to 4000; from 15000 left upwards the ceiling of 30000 holds. The saturating
    // subtractions give 0 instead of wrapping when the budget is overspent.
    const std::uint32_t left = saturating_sub(saturating_sub(budget.context_window, budget.output_budget), budget.used_tokens);
    return std::clamp<std::uint64_t>(4ULL * (left / 2), 4000, 30000);
}

bool is_framed_tool(std::string_view name)
{
    // A name missing from the catalogue counts as unframed.
    const auto* tool = chat_tools::find_chat_tool(name);
    return tool && tool->framing == chat_tools::ResultFraming::DocumentExcerpt;
}

bool is_workspace_wide(const nlohmann::ordered_json& input)
{
    // The model may send any JSON, so the shape and the type are checked before the string is
    // read; only {"scope": "all"} counts, and a missing scope does not.
    if (!input.is_object())
        return false;
    const auto scope = input.find("scope");
    return scope != input.end() && scope->is_string() && scope->get_ref<const std::string&>() == "all";
}

// What the calls of one reply produce together: a result block for each call that ran or was
// refused, in the order of the reply, and whether one of them has to wait for the user.
struct BatchOutcome {
    std::vector<ContentBlock> results;
    bool stop_requested = false;
    std::optional<std::string> pending_data;
};

// Runs one tool call of the reply and records it.
void run_tool_call(const ChatTurnServices& services, const ChatTurnInput& input, TurnState& state,
                   const providers::ToolUseBlock& call, std::uint64_t char_budget, BatchOutcome& batch)
{
    // A refused call still gets a result block carrying its id, because the model's API expects an
    // answer to each tool call, and the error text lets the model correct itself. The text is
    // copied into the record first and moved into the block afterwards.
    auto refuse = [&](std::string text) {
        state.tool_calls.push_back({call.name, call.input, text, true});
        batch.results.emplace_back(providers::ToolResultBlock{call.id, std::move(text), std::nullopt, true});
    };

    // Only the tools offered in this turn may run: a tool left out for this provider, model or
    // document is never executed because the model named it.
    const auto offered = std::find_if(state.offered_tools.begin(), state.offered_tools.end(),
                                      [&](const auto& tool) { return tool.name == call.name; });
    // With tools switched off for the model, even an offered name is refused. The iterator is used
    // only after this check, when it is known to point at a tool.
    if (!state.model_tools || offered == state.offered_tools.end()) {
        logger()->warn("[Chat] The model called the tool '{}', which this conversation does not offer", call.name);
        refuse("Tool '" + call.name + "' is not available in this conversation. Use only the tools you were given.");
        return;
    }

    nlohmann::ordered_json prepared = call.input;
    // Checked against the schema of the offered tool. On success the validated input replaces the
    // raw one for the consent check and the execution below; on failure the model reads the
    // formatted errors and the tool does not run.
    auto checked = validate_tool_input(call.input, nlohmann::json(offered->input_schema));
    if (auto* errors = std::get_if<ToolInputErrors>(&checked)) {
        std::string text = format_tool_input_errors(call.name, std::move(*errors));
        logger()->warn("[Chat] Tool input validation failed for '{}': {}", call.name, text);
        refuse(std::move(text));
        return;
    }
    prepared = std::move(std::get<nlohmann::ordered_json>(checked));

    std::string text;
    std::optional<providers::ToolResultImage> image;
    bool is_error = false;
    // When the guard returns a card, the card's text becomes the result of the call and the tool
    // is not executed. It is not marked as an error, so it does not count towards the failing
    // batches.
    if (auto card = guard_workspace_search(call.name, prepared, state.search_consent, services.database,
                                           state.working_copy.document_id)) {
        text = std::move(*card);
    } else {
        // The conversation seen by the tool includes the assistant message with this very call and
        // the results of the calls before it in the batch; both are already stored when the
        // context is built.
        chat_tools::ToolCallContext context{
            .working_copy = state.working_copy,
            .max_result_chars = char_budget,
            .db = services.database,
            .registry = services.ostrel_registry,
            .provider = services.provider,
            .provider_type = services.provider_type,
            .app = &services.app,
            .local_context_window = state.running_context,
            .document_language = state.document_language,
            .workspace_root = input.workspace_root,
            .index_may_lag = state.index_lags,
            .ostrel_calls = state.ostrel_calls,
            .document_path = input.file_path,
            .workspace_roots = state.workspace_roots,
            .shown_images = state.shown_images,
            .conversation = {state.messages, batch.results},
            .workspace_search_allowed = state.search_consent,
            .stop = stop_token_of(services),
        };
        auto outcome = chat_tools::execute_tool_call(call.name, prepared, call.id, context);
        // Escaping comes before framing: done afterwards it would also meet the frame added below,
        // and left out, a document that contains a closing frame tag could end its excerpt early.
        text = chat_context::escape_frame_tags(outcome.text);
        is_error = outcome.is_error;
        image = std::move(outcome.image);
        // Error texts stay unframed, as they are messages to the model and not excerpts from a
        // document.
        if (is_framed_tool(call.name) && !is_error) {
            text = "<document_excerpt>\n" + text + "\n</document_excerpt>";
            if (call.name == "semantic_search" && is_workspace_wide(prepared))
                text = std::string(kWorkspaceSearchNote) + "\n" + text;
        }
        // Taken over whether or not the call reported an error, so changes made before a failure
        // still reach the turn's record.
        state.mutations.insert(state.mutations.end(), std::make_move_iterator(outcome.mutations.begin()),
                               std::make_move_iterator(outcome.mutations.end()));
    }

    // The remaining calls of the batch still run after a stop request. If several ask for one, the
    // pending data of the last replaces the earlier. A text "AGENT_STOP:abc" leaves "abc"; a
    // stopping text without the prefix is kept whole.
    if (is_user_stop_result(call.name, text)) {
        batch.stop_requested = true;
        batch.pending_data = text.starts_with(kStopPrefix) ? text.substr(kStopPrefix.size()) : text;
    }
    // Records the input as the model sent it, not the validated form. This copies the text, so it
    // must come before the next line moves it away.
    state.tool_calls.push_back({call.name, call.input, text, is_error});
    batch.results.emplace_back(providers::ToolResultBlock{call.id, std::move(text), std::move(image), is_error});
}

// The tool-less request once the tool-call budget is spent.
Result<ChatTurnResult> final_request(const ChatTurnServices& services, const ChatTurnInput& input, TurnState& state)
{
    logger()->warn("[Chat] tool-call budget ({}) spent — forcing a tool-less final answer", state.max_iterations);
    // The result can be ignored because the output reserve is worked out afterwards, from the
    // messages as this call leaves them.
    if (state.is_cloud())
        (void)fit_request_bytes(state.budget, state.messages, state.markers);
    const std::uint32_t max_tokens = fit_output_reserve(state.budget, state.messages, state.markers);

    // The closing instruction goes into a copy, so it never becomes part of the state's
    // conversation. After a tool batch the last message is the user message with the results, and
    // the text joins it, which avoids two user messages in a row.
    std::vector<LLMChatMessage> messages = state.messages;
    if (auto closing = services.prompt_registry.get_prompt_texts(prompts::PromptId::AgentFinalAnswer)) {
        if (!messages.empty() && messages.back().role == "user")
            messages.back().content.emplace_back(providers::TextBlock{*closing});
        else
            messages.push_back({"user", {providers::TextBlock{*closing}}});
    }
    // A local request goes out without tools. A cloud request keeps the tool list, but nothing
    // below runs a tool, so a call in its reply has no effect.
    auto tools = state.is_cloud() ? state.request_tools : std::vector<providers::ChatToolDefinition>{};
    auto reply = services.provider->chat(build_request(input, state, std::move(messages), std::move(tools), max_tokens),
                                         stop_token_of(services));
    // Asked before the reply is looked at, since a stopped transfer may come back as a failure
    // that would otherwise be reported as a provider error.
    if (cancel_requested(services))
        return stopped_during_call(state, "the final model call");
    if (!reply) {
        // There is no eviction and retry here, unlike in an ordinary request: an overflow at this
        // point ends the turn.
        if (is_context_overflow_error(reply.error()))
            return overflow_after_budget_ending(state);
        // The previous pass may have been cut just as the budget ran out. Its text is then still
        // pending and can stand in for the failed call, unless the error concerns the account.
        auto kept = keep_cut_answer_unless_account_error(std::move(state.pending_cut_answer), reply.error());
        if (!kept)
            return fail(reply.error());
        logger()->warn("[Chat] final call after a cut answer failed ({}); ending with the cut answer",
                       reply.error().message());
        return budget_spent_ending(state, append_cut_off_note(*kept));
    }
    const auto& stop_reason = reply->stop_reason;
    if (stop_reason == "refusal") {
        logger()->warn("[Chat] final answer declined by the provider (refusal)");
        return budget_refused_ending(state);
    }
    const bool cut = stop_reason == "max_tokens" || stop_reason == "model_context_window_exceeded";
    if (cut)
        logger()->warn("[Chat] final answer cut at the output limit");
    AnsweredText answered = apply_answer_memory_tags(reply_text(reply->content), input.file_path, cut, services.write_guard);
    std::string content = std::move(answered.answer);
    // An empty final reply falls back to the pending cut answer. A cut reply is excluded because
    // its text already carries the cut-off note.
    if (!cut && trim_white_space(content).empty() && state.pending_cut_answer)
        content = append_cut_off_note(*state.pending_cut_answer);
    ChatTurnResult result = budget_spent_ending(state, std::move(content));
    result.memory_changes = std::move(answered.memory_change);
    return result;
}

// An ordinary request, with one retry after a context overflow. A value: the reply; an ending:
// the turn is over.
std::variant<LLMChatResponse, Result<ChatTurnResult>> ordinary_request(const ChatTurnServices& services,
                                                                       const ChatTurnInput& input, TurnState& state)
{
    // The reserve depends on the messages, so it is worked out again when the byte limit made
    // fit_request_bytes change them.
    std::uint32_t max_tokens = fit_output_reserve(state.budget, state.messages, state.markers);
    if (state.is_cloud() && fit_request_bytes(state.budget, state.messages, state.markers))
        max_tokens = fit_output_reserve(state.budget, state.messages, state.markers);

    auto reply = call_model(services, input, state, max_tokens);
    // Comes before the reply is read, so even a complete reply is dropped once the user has
    // pressed Stop.
    if (cancel_requested(services))
        return Result<ChatTurnResult>(stopped_during_call(state, "the model call"));
    if (reply)
        return std::move(*reply);

    if (is_context_overflow_error(reply.error())) {
        logger()->warn("[Chat] context overflow (400) — evicting oldest resent reasoning or tool result, retrying once");
        // Resent reasoning goes first, because losing it costs the model less than losing a tool
        // result. A tool result is evicted only when no reasoning could be dropped, and when
        // neither frees anything a retry would send the same request again, so the turn ends.
        std::optional<std::uint32_t> freed;
        if (state.markers.resend_from)
            freed = drop_oldest_resent_reasoning(state.messages, *state.markers.resend_from);
        if (!freed)
            freed = evict_oldest_tool_result(state.messages);
        if (!freed)
            return Result<ChatTurnResult>(context_overflow_ending(state));
        // The freed tokens have to be given back before the reserve is computed again, or the
        // retry would be sized for the old, fuller conversation.
        state.budget.free_used(*freed);
        drop_turn_thinking(state.messages, state.markers);
        max_tokens = fit_output_reserve(state.budget, state.messages, state.markers);
        auto retried = call_model(services, input, state, max_tokens);
        if (cancel_requested(services))
            return Result<ChatTurnResult>(stopped_during_call(state, "the model call"));
        if (retried)
            return std::move(*retried);
        logger()->error("[Chat] context overflow persisted after eviction+retry: {}", retried.error().message());
        return Result<ChatTurnResult>(context_overflow_ending(state));
    }

    // Any error other than an overflow: the turn fails with it, unless the previous pass left a
    // cut answer that may be used instead.
    auto kept = keep_cut_answer_unless_account_error(std::move(state.pending_cut_answer), reply.error());
    // A moved-from optional still counts as holding a value, so it is emptied explicitly.
    state.pending_cut_answer.reset();
    if (!kept)
        return Result<ChatTurnResult>(fail(reply.error()));
    logger()->warn("[Chat] retry after a cut answer failed ({}); ending the turn with the cut answer",
                   reply.error().message());
    return Result<ChatTurnResult>(cut_answer_kept_ending(services, input, state, std::move(*kept)));
}

} // namespace

Result<ChatTurnResult> run_turn_loop(const ChatTurnServices& services, const ChatTurnInput& input, TurnState& state)
{
    // May be null when no chat engine is registered; the probe below checks for that.
    const auto chat_engine = services.app.services().try_get<engine::ChatEngineHandle>();
    while (true) {
        if (cancel_requested(services)) {
            logger()->info("[Chat] Cancelled by user before iteration {} — stopping agent loop ({} tool call(s), {} "
                           "mutation(s) so far).",
                           state.iteration + 1, state.tool_calls.size(), state.mutations.size());
            return cancelled_ending(state);
        }
        ++state.iteration;
        logger()->debug("[Chat] loop budget iter {}: used={} remaining={} (ctx {})", state.iteration,
                        state.budget.used_tokens,
                        saturating_sub(saturating_sub(state.budget.context_window, state.budget.output_budget),
                                       state.budget.used_tokens),
                        state.budget.context_window);
        // With a limit of 5, passes 1 to 5 are ordinary and pass 6 makes the final request.
        // Retries after a cut or an empty reply also use up a pass, which keeps them from
        // prolonging the loop.
        if (state.iteration > state.max_iterations)
            return final_request(services, input, state);
        logger()->debug("[Router] iteration={} tier={} model={} mode={}", state.iteration,
                        chat_context::tier_display_name(state.tier), debug_text(input.model),
                        debug_text(model_mode(input, state)));

        auto requested = ordinary_request(services, input, state);
        if (auto* ended = std::get_if<Result<ChatTurnResult>>(&requested))
            return std::move(*ended);
        LLMChatResponse reply = std::move(std::get<LLMChatResponse>(requested));

        // A reply has arrived, so the older cut text is obsolete. This has to precede the switch,
        // which may store the text of the new reply.
        state.pending_cut_answer.reset();
        const std::string model_used =
            chat_context::pick_model_label(reply.model, input.model, services.provider->default_model());
        log_cost(services, input, state, reply, model_used);

        switch (classify_reply(reply.content, reply.stop_reason)) {
        case ReplyKind::Refused:
            logger()->warn("[Chat] The cloud model declined (stop_reason refusal, iteration {}); ending the turn",
                           state.iteration);
            return refused_ending(state, reply.model);
        case ReplyKind::ContextFull:
            logger()->warn("[Chat] The context window filled up (iteration {}); ending the turn with the partial text",
                           state.iteration);
            // Marks the text as final, so that the check after the switch ends the turn even if
            // the reply also contains tool calls.
            state.answer_ended = true;
            break;
        case ReplyKind::CutOff:
            // Set before the next pass, whose call to fit_output_reserve receives the markers. The
            // cut reply is not appended to the messages, so the retry repeats the step instead of
            // continuing the partial text.
            state.markers.larger_budget = true;
            if (state.cut_retry_used) {
                logger()->warn("[Chat] Answer cut at the output limit again (iteration {}); ending the turn with the "
                               "partial text",
                               state.iteration);
                state.answer_ended = true;
                break;
            }
            state.cut_retry_used = true;
            state.pending_cut_answer = reply_text(reply.content);
            logger()->warn("[Chat] Answer cut at the output limit (iteration {}); retrying the step once with a larger "
                           "budget",
                           state.iteration);
            continue;
        case ReplyKind::Empty:
            if (state.empty_retries > 0) {
                logger()->error("[Chat] Model returned empty response twice in a row. Aborting.");
                return empty_twice_ending(state, reply.model);
            }
            state.empty_retries = 1;
            logger()->warn("[Chat] Empty response from model (iteration {}, empty_retry {}). Injecting follow-up "
                           "prompt and retrying.",
                           state.iteration, state.empty_retries);
            // Changes the conversation, as resending it unaltered would ask the same question
            // again. The empty reply itself is not stored.
            state.messages.push_back({"user", {providers::TextBlock{std::string(kEmptyFollowUp)}}});
            continue;
        case ReplyKind::HasContent:
            break;
        }

        const std::optional<std::string> thinking = thinking_text(reply.content);
        // Tools run only when the reply ended in order to call them. With another stop reason a
        // call may be incomplete, so the reply is treated as the answer.
        if (!has_tool_use(reply.content) || state.answer_ended || reply.stop_reason != "tool_use")
            return answered_ending(services, input, state, reply, thinking);

        // The tool batch.
        if (!state.is_cloud() && !state.reasoning_probed) {
            // Asked once a turn and only when a local model first calls tools. If the engine
            // reports that the running model takes its reasoning back during tool turns,
            // everything from the start of the turn is resent with it.
            state.reasoning_probed = true;
            if (chat_engine && chat_engine->running_model_reasoning_roundtrip() == models::ReasoningRoundtrip::ToolTurns)
                state.markers.resend_from = state.markers.turn_start;
        }
        // Thinking takes up context only where it is sent back with the next request; counting it
        // elsewhere would shrink the budget for nothing.
        const bool count_thinking = state.is_cloud() || state.markers.resend_from.has_value();
        std::uint32_t reply_tokens =
            estimate_block_tokens(reply.content, count_thinking ? ThinkingTokens::Counted : ThinkingTokens::Skipped);
        // Takes the larger of the estimate and the reported count: an estimate of 900 against a
        // reported 1200 charges 1200.
        if (state.is_cloud() && reply.usage)
            reply_tokens = std::max(reply_tokens, reply.usage->output_tokens);
        state.budget.add_used(reply_tokens);
        // Stored before the tools run, because they read the conversation, and because the results
        // that follow must answer calls already in it.
        state.messages.push_back({"assistant", reply.content});

        // Worked out once, after the reply was charged, so each call of the batch gets the same
        // limit.
        const std::uint64_t char_budget = result_char_budget(state.budget);
        BatchOutcome batch;
        for (const auto& block : reply.content) {
            if (cancel_requested(services))
                return stopped_during_call(state, "the tool calls");
            if (const auto* call = std::get_if<providers::ToolUseBlock>(&block))
                run_tool_call(services, input, state, *call, char_budget, batch);
        }
        if (cancel_requested(services))
            return stopped_during_call(state, "the tool calls");

        // all_of is true for an empty range, hence the separate check. A single successful call
        // makes the batch a success and sets the count back to 0.
        const bool all_failed = !batch.results.empty() &&
                                std::all_of(batch.results.begin(), batch.results.end(), [](const ContentBlock& block) {
                                    return std::get<providers::ToolResultBlock>(block).is_error;
                                });
        if (all_failed) {
            ++state.failing_batches;
            logger()->warn("[Chat] All {} tool calls failed (consecutive failures: {}/3)", batch.results.size(),
                           state.failing_batches);
        } else {
            state.failing_batches = 0;
        }
        // Only an automatically routed Haiku turn moves up, and the count is not reset: a third
        // failing batch, now on Sonnet, still ends the turn.
        if (state.failing_batches >= kFailingBatchesBeforeEscalation && state.tier == ModelTier::Haiku &&
            state.routing.automatic) {
            logger()->warn("[Router] Escalating Haiku→Sonnet after {} consecutive errors", state.failing_batches);
            state.tier = ModelTier::Sonnet;
            state.escalated = true;
        }
        if (state.failing_batches >= kFailingBatchesBeforeStop) {
            logger()->error("[Chat] {} consecutive iterations with all tool calls failing. Stopping.",
                            kFailingBatchesBeforeStop);
            return tools_failing_ending(services, input, state, reply, thinking);
        }
        if (batch.stop_requested)
            return waiting_for_user_ending(services, input, state, reply, thinking, std::move(batch.pending_data));

        state.budget.add_used(estimate_block_tokens(batch.results, ThinkingTokens::Skipped));
        // All results travel in one user message directly after the assistant message that asked
        // for them.
        state.messages.push_back({"user", std::move(batch.results)});
        // The step is complete, so the next one may again be retried once if its reply is cut.
        state.cut_retry_used = false;
        switch_to_execution_tier(state);
    }
}

Result<ChatTurnResult> run_chat_turn(const ChatTurnServices& services, const ChatTurnDocument& document,
                                     ChatTurnInput input)
{
    // An error from the set-up is returned here, before the loop makes its first pass.
    TurnState state = OSTREL_TRY(set_up_chat_turn(services, document, input));
    return run_turn_loop(services, input, state);
}

} // namespace ostrel::chat_turn

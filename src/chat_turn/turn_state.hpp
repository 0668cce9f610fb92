#pragma once

// The state of one chat turn, made by the set-up, changed by the loop and read by the endings.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chat_context/model_routing.hpp"
#include "chat_context/prompt_pipeline.hpp"
#include "chat_context/tool_selection.hpp"
#include "chat_tools/tool_catalogue.hpp"
#include "chat_tools/tool_dispatch.hpp"
#include "chat_turn/chat_turn.hpp"
#include "chat_turn/context_budget.hpp"
#include "chat_turn/request_fitting.hpp"

namespace ostrel::chat_turn {

inline constexpr const char* kChatLogTarget = "ostrel_lib::services::chat";

struct TurnState {
    std::string resolved_model;
    std::vector<chat_tools::ChatToolDefinition> all_tools;
    chat_context::ToolFlags tool_flags;
    std::vector<chat_context::ChatTool> offered_tools;
    bool model_tools = false;
    std::vector<providers::ChatToolDefinition> request_tools;

    std::string system;
    std::optional<std::vector<providers::SystemBlock>> system_blocks;
    std::vector<providers::LLMChatMessage> messages;
    std::optional<chat_context::ContentTruncation> content_truncation;
    chat_context::PromptZoneStats zones;

    ContextBudget budget;
    std::optional<std::uint32_t> running_context; // the local server's context; none for the cloud
    chat_context::RoutingDecision routing;
    chat_context::ModelTier tier = chat_context::ModelTier::Local;
    std::uint32_t max_iterations = 0;
    std::uint32_t iteration = 0;
    std::uint32_t failing_batches = 0;

    // Lent to every tool call of the turn.
    chat_tools::DocumentWorkingCopy working_copy;
    std::uint32_t ostrel_calls = 0;
    chat_tools::ShownImages shown_images;
    std::vector<std::string> workspace_roots;
    std::optional<std::string> document_language;

    std::vector<chat_tools::ToolCallRecord> tool_calls;
    std::vector<chat_tools::DocumentMutation> mutations;
    std::uint32_t empty_retries = 0;
    bool search_consent = false;
    bool index_lags = false;

    TurnMarkers markers; // turn_start, resend_from, is_cloud, larger_budget
    bool reasoning_probed = false;
    bool cut_retry_used = false;
    std::optional<std::string> pending_cut_answer;
    bool answer_ended = false;
    bool escalated = false;

    bool is_cloud() const { return markers.is_cloud; }
};

// Everything up to the first model request; an error when the chat prompt cannot be rendered.
Result<TurnState> set_up_chat_turn(const ChatTurnServices& services, const ChatTurnDocument& document,
                                   const ChatTurnInput& input);

// The loop of model requests and tool calls, and the ending it reaches.
Result<ChatTurnResult> run_turn_loop(const ChatTurnServices& services, const ChatTurnInput& input, TurnState& state);

} // namespace ostrel::chat_turn

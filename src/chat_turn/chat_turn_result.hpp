#pragma once

// The one answer of a chat turn, which the document chat command hands to the page: the answer
// text, the turn's tool calls and staged document changes, how the turn ended, and what the answer
// added to the document's memory.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chat_context/prompt_pipeline.hpp"
#include "chat_tools/document_mutation.hpp"
#include "chat_tools/result_payloads.hpp"

namespace ostrel::chat_turn {

inline constexpr std::string_view kStatusComplete = "complete";
inline constexpr std::string_view kStatusError = "error";
inline constexpr std::string_view kStatusWaitingForUser = "waiting_for_user";
inline constexpr std::string_view kStatusCancelled = "cancelled";

struct ChatTurnResult {
    std::string content;
    std::optional<std::string> thinking;
    std::vector<chat_tools::ToolCallRecord> tool_calls;
    std::string model;
    std::vector<chat_tools::DocumentMutation> mutations;
    std::optional<std::string> status;
    std::optional<std::string> pending_data; // the stopping tool result after "AGENT_STOP:"
    std::uint32_t empty_retries = 0;
    bool cancelled = false;
    std::optional<chat_context::ContentTruncation> content_truncation;
    std::optional<chat_tools::MemoryChanges> memory_changes;
};

// The members in the order above; thinking, status, pending_data, content_truncation and
// memory_changes left out when absent, empty_retries when 0, cancelled when false.
nlohmann::ordered_json chat_turn_result_json(const ChatTurnResult& result);

// The same as compact JSON text.
std::string serialize_chat_turn_result(const ChatTurnResult& result);

} // namespace ostrel::chat_turn

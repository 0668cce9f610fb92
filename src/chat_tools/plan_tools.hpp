#pragma once

// The plan tools (create_plan, update_plan) and the user-prompt tool (prompt_user). None reads or
// changes the working copy: each checks the model's input and answers with a marker prefix and
// its payload (result_payloads.hpp). The executor keeps no plan and no question; the plan lives
// in the chat message that carries its payload, and whoever applies an update finds it there.

#include <nlohmann/json.hpp>

#include "chat_tools/document_tools.hpp"
#include "util/time_format.hpp"

namespace ostrel::chat_tools {

inline constexpr std::size_t kMaxPlanSteps = 10;
inline constexpr std::size_t kMaxPrompts = 5;

// A plan of numbered steps ("step_1" onwards), all pending, created at `now`.
DocumentToolResult create_plan(const nlohmann::ordered_json& input, UtcTime now);

// The checked updates, echoed as read; nothing is looked up.
DocumentToolResult update_plan(const nlohmann::ordered_json& input);

// The questions, pending, behind the prefix that ends the turn until the user answers.
DocumentToolResult prompt_user(const nlohmann::ordered_json& input);

} // namespace ostrel::chat_tools

#pragma once

// execute_ostrel: one of the user's Ostrels run on the turn's working copy in the middle of a chat
// turn. The recipe is rendered with the working copy and the model's variables, sent to the
// turn's provider in one request, and the answer handed back as an "OSTREL_RESULT:" payload.
// Recipes that only the user may start (a Playbook Check, a database query) are refused with a
// sentence asking the model to leave them to the user. Nothing is sent before every check passed;
// the registry is read only for the lookup and the rendering, never across the model's answer.
// The per-turn budget is the dispatch's (tool_dispatch.hpp).

#include "chat_tools/tool_dispatch.hpp"

namespace ostrel::chat_tools {

// The prompt of a local run must leave this many tokens for the answer when the recipe sets no
// output limit, and this many on top of the limit it sets.
inline constexpr std::uint32_t kLocalAnswerReserve = 2048;
inline constexpr std::uint32_t kLocalLimitMargin = 1024;
// The window assumed when no local server runs and the turn knows none.
inline constexpr std::uint32_t kAssumedLocalWindow = 8192;

// Needs `context.registry` (the dispatch answers without one).
ToolCallOutcome execute_ostrel(const nlohmann::ordered_json& input, ToolCallContext& context);

} // namespace ostrel::chat_tools

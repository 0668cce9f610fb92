#pragma once

// The blocks that tell the model which tools it has (`<tools_overview>`) and which recipes it can
// run with execute_ostrel (`<available_ostrels>`), and the small facts of a turn the prompt and
// the result report: the session capabilities switched on and the model name shown for a turn.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat_context/tool_selection.hpp"
#include "ostrels/ostrel.hpp"
#include "util/result.hpp"

namespace ostrel {
class OstrelRegistry;
}

namespace ostrel::chat_context {

inline constexpr std::string_view kNoToolsBlock = "<tools_overview>\nNo tools available for this model.\n</tools_overview>";
inline constexpr std::string_view kNoOstrelsBlock = "<available_ostrels>\nNo Ostrels available.\n</available_ostrels>";

// The tools grouped by category (Reading, Writing, Annotation, Orchestration; empty groups left
// out; list order kept inside a group), each group a "**<Category>:**" header and "- name: summary"
// lines, groups apart by an empty line; then an empty line and the large-documents line, which
// names semantic_search when the list holds it and search_document otherwise.
std::string render_tools_overview(const std::vector<ChatTool>& tools);

// The registry's recipes in its name order without the playbook_verdicts ones, one
// "- **id**: description (output: type[, variables: a, b])" line each (the output type's display
// name in lower case); kNoOstrelsBlock when none is left; the error's text in the error form.
std::string render_available_ostrels(const OstrelRegistry& registry);
std::string render_available_ostrels(const Result<std::vector<Ostrel>>& listing);

// "variables", then "mermaid" when diagrams are rendered.
std::vector<std::string> session_capability_ids(bool render_mermaid);

// `reply_model` trimmed when that is not empty; else `requested_model` when given (even empty);
// else `fallback`.
std::string pick_model_label(std::string_view reply_model, const std::optional<std::string>& requested_model,
                             std::string_view fallback);

} // namespace ostrel::chat_context

/*
 * Checks the input of three chat tools and turns it into a result text. Each tool goes through the
 * same stages: deserialize the JSON, refuse at the first broken rule, then hand the payload to
 * result_text with the tool's own prefix. Refusals are ordinary results with the error flag set,
 * so that flag tells success from failure.
 */
#include "chat_tools/plan_tools.hpp"

#include <algorithm>
#include <array>

#include "chat_tools/plan_input.hpp"
#include "chat_tools/prompt_input.hpp"
#include "chat_tools/result_payloads.hpp"
#include "util/str_cat.hpp"
#include "util/white_space.hpp"

namespace ostrel::chat_tools {

namespace {

// Allowed words are compared exactly: no trimming, no case folding.
constexpr std::array<std::string_view, 4> kStepStatuses = {"pending", "in_progress", "completed", "skipped"};
constexpr std::array<std::string_view, 3> kPromptTypes = {"text", "confirm", "choice"};

// N is deduced from the array, so one lookup serves word lists of different lengths.
template <std::size_t N>
bool is_one_of(std::string_view word, const std::array<std::string_view, N>& allowed)
{
    return std::find(allowed.begin(), allowed.end(), word) != allowed.end();
}

template <class Error>
DocumentToolResult invalid_input(const Error& error)
{
    return {str_cat("Invalid input: ", error.message()), true, {}};
}

DocumentToolResult refused(std::string text) { return {std::move(text), true, {}}; }

// Turning a payload into text can fail too; the call then counts as an error and carries a fixed
// text in place of the payload.
DocumentToolResult written(Result<std::string> text)
{
    if (!text)
        return {std::string(kUnwritableResultText), true, {}};
    return {std::move(*text), false, {}};
}

// The first rule an update breaks, if any.
std::optional<std::string> update_fault(const PlanUpdate& update)
{
    // Rules exist for AddStep and UpdateStep; an update that is neither passes.
    if (const auto* add = std::get_if<AddStep>(&update)) {
        // Trimmed for the test only: a description of two spaces is refused, while " Draft "
        // passes and keeps its spaces.
        if (trim_white_space(add->description).empty())
            return std::string("Step description cannot be empty");
    } else if (const auto* step = std::get_if<UpdateStep>(&update)) {
        // An update without a status is accepted; "Completed" is refused because of its capital.
        if (step->status && !is_one_of(*step->status, kStepStatuses))
            return str_cat("Invalid status '", *step->status,
                           "'. Must be pending, in_progress, completed, or skipped");
    }
    return std::nullopt;
}

std::optional<std::string> prompt_fault(const UserPromptDef& prompt)
{
    // Options given with a text or confirm prompt are not looked at.
    if (!is_one_of(prompt.type, kPromptTypes))
        return str_cat("Invalid prompt type '", prompt.type, "'. Must be choice, text, or confirm");
    // An empty list is refused like a missing one: the turn would otherwise stop on a question
    // that offers nothing to choose.
    if (prompt.type == "choice" && (!prompt.options || prompt.options->empty()))
        return str_cat("Prompt '", prompt.id, "' is type 'choice' but has no options");
    return std::nullopt;
}

} // namespace

DocumentToolResult create_plan(const nlohmann::ordered_json& input, UtcTime now)
{
    auto read = deserialize_create_plan_input(input);
    if (!read)
        return invalid_input(read.error());
    if (read->steps.empty())
        return refused("At least one step is required");
    // Ten steps pass, eleven do not. The message spells the number out, so it has to change
    // together with kMaxPlanSteps.
    if (read->steps.size() > kMaxPlanSteps)
        return refused("Maximum 10 steps allowed");

    PlanResultData data;
    data.title = std::move(read->title);
    data.steps.reserve(read->steps.size());
    // Ids count from 1 while the index counts from 0: steps[0] becomes "step_1". Each text is
    // moved out, so read->steps holds nothing usable after the loop.
    for (std::size_t i = 0; i < read->steps.size(); ++i)
        data.steps.push_back({str_cat("step_", i + 1), std::move(read->steps[i]), PlanStepStatus::Pending, std::nullopt});
    data.current_step_index = 0;
    data.created_at = format_rfc3339(now, UtcSuffix::PlusZero);
    return written(result_text(kPlanPrefix, data));
}

DocumentToolResult update_plan(const nlohmann::ordered_json& input)
{
    auto read = deserialize_update_plan_input(input);
    if (!read)
        return invalid_input(read.error());
    if (read->updates.empty())
        return refused("At least one update is required");
    // One faulty update refuses the whole batch, even when those before it were fine.
    for (const auto& update : read->updates) {
        if (auto fault = update_fault(update))
            return refused(std::move(*fault));
    }
    return written(result_text(kPlanUpdatePrefix, *read));
}

DocumentToolResult prompt_user(const nlohmann::ordered_json& input)
{
    auto read = deserialize_prompt_user_input(input);
    if (!read)
        return invalid_input(read.error());
    // The count is checked before any prompt's type.
    if (read->prompts.empty())
        return refused("At least one prompt is required");
    if (read->prompts.size() > kMaxPrompts)
        return refused("Maximum 5 prompts allowed");
    for (const auto& prompt : read->prompts) {
        if (auto fault = prompt_fault(prompt))
            return refused(std::move(*fault));
    }
    // The moves below empty the input, so they have to follow the checks, which still read the
    // prompts.
    ChoiceResultData data;
    data.context = std::move(read->context);
    data.prompts = std::move(read->prompts);
    data.status = PromptStatus::Pending;
    return written(result_text(kChoicePrefix, data));
}

} // namespace ostrel::chat_tools

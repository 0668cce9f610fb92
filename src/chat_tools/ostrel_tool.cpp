/*
 * Runs a recipe as one nested model call within a chat turn and turns whatever happens into a
 * ToolCallOutcome. Control moves one way: read the input, look up the recipe, refuse the kinds
 * that are not run here, check variables, render, size the prompt, send it, wrap the answer. Any
 * step that fails returns through failure(), so later steps rely on what earlier ones established.
 * local_size_refusal and build_request work from the same rendered text, so what is measured is
 * what is sent.
 */
#include "chat_tools/ostrel_tool.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chat_tools/ostrel_input.hpp"
#include "chat_tools/result_payloads.hpp"
#include "documents/document_details.hpp"
#include "engine/chat_engine.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "ostrels/output_schema.hpp"
#include "ostrels/prompt_delimiters.hpp"
#include "shell/app.hpp"
#include "util/str_cat.hpp"

namespace ostrel::chat_tools {

namespace {

// Token counts are 64-bit but clamped to the 32-bit maximum, so adding two of them cannot wrap.
constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint32_t>::max();

constexpr std::string_view kPlaybookRefusal =
    "This Ostrel checks a document against a playbook and only the user can start it, from Quick Actions or the "
    "command bar. Ask the user to run it.";
// A query recipe's template is SQL for the read-only query engine, not a prompt: sent to the model
// it would come back as whatever the model makes of the statement, reported as the query's result.
constexpr std::string_view kQueryRefusal =
    "This Ostrel runs a database query and only the user can start it, from Quick Actions or the command bar. Ask "
    "the user to run it.";

ToolCallOutcome failure(std::string text) { return ToolCallOutcome{std::move(text), {}, std::nullopt, true}; }

// Decides whether the model must supply a value: a checkbox can be left out, any other kind only
// when it has a default.
bool is_required(const VariableDef& variable)
{
    return std::visit(
        [](const auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            // Has to be `if constexpr`: the discarded branch is not instantiated for Checkbox, so
            // that kind needs no optional default_value.
            if constexpr (std::is_same_v<Kind, VariableDef::Checkbox>)
                return false;
            else
                return !kind.default_value.has_value();
        },
        variable.kind);
}

// Estimates four bytes per token, rounded up: 10 bytes give 2.5, counted as 3. Bytes are counted,
// not characters, so non-ASCII text weighs more.
std::uint64_t tokens_of(std::size_t bytes)
{
    return std::min<std::uint64_t>(static_cast<std::uint64_t>(std::ceil(static_cast<double>(bytes) * 0.25)), kMaxCount);
}

// Prefers the context size of the running engine, then the one the turn knows, then the assumed
// one. The app, the engine handle and the running size may each be absent, and each absence falls
// through to the next source.
std::uint32_t local_window(const ToolCallContext& context)
{
    if (context.app) {
        if (auto engine = context.app->services().try_get<engine::ChatEngineHandle>())
            if (auto running = engine->running_context_size())
                return *running;
    }
    return context.local_context_window.value_or(kAssumedLocalWindow);
}

// The refusal of a prompt that leaves the local model too little room, or nothing.
std::optional<std::string> local_size_refusal(const RenderedOstrel& rendered, const Ostrel& recipe,
                                              std::string_view id, const ToolCallContext& context)
{
    const std::uint32_t window = local_window(context);
    std::uint64_t prompt_tokens = tokens_of(rendered.prompt.size());
    if (rendered.system)
        prompt_tokens = std::min(prompt_tokens + tokens_of(rendered.system->size()), kMaxCount);
    const std::uint64_t reserve = recipe.params.max_tokens
                                      ? std::min<std::uint64_t>(*recipe.params.max_tokens + std::uint64_t{kLocalLimitMargin}, kMaxCount)
                                      : kLocalAnswerReserve;
    // With a window of 8192 and no output limit the reserve is 2048, so a prompt without system
    // text may take 6144 tokens, or 24576 bytes; one byte more is refused. A limit of 4096 raises
    // the reserve to 5120 and leaves 3072 for the prompt.
    if (std::min(prompt_tokens + reserve, kMaxCount) <= window)
        return std::nullopt;
    return str_cat("Document too large to run '", id, "' in chat on the local model (~", prompt_tokens,
                   " prompt tokens vs a ", window,
                   "-token context window). Tell the user to run this Ostrel from the Ostrels panel instead \u2014 it "
                   "processes large documents in sections automatically.");
}

providers::CompletionRequest build_request(const RenderedOstrel& rendered, const Ostrel& recipe,
                                           providers::ProviderType provider_type)
{
    providers::CompletionRequest request;
    request.messages.push_back(providers::ChatMessage{"user", rendered.prompt, {}});
    auto& options = request.options;
    options.model = recipe.params.model;
    // The mode matters only when the recipe names no model and the provider is Cloud. It is used
    // as an index, so kExecutionModeNames must follow the order of the enum.
    if (!recipe.params.model && provider_type == providers::ProviderType::Cloud)
        options.model_mode = std::string(kExecutionModeNames[static_cast<std::size_t>(recipe.params.mode)]);
    options.system = rendered.system;
    options.max_tokens = recipe.params.max_tokens;
    options.temperature = recipe.params.temperature;
    if (provider_type == providers::ProviderType::Local)
        if (auto format = response_format_for_output(recipe.output.type, recipe.output.schema))
            options.response_format = nlohmann::ordered_json(*format);
    return request;
}

} // namespace

ToolCallOutcome execute_ostrel(const nlohmann::ordered_json& input, ToolCallContext& context)
{
    auto read = deserialize_execute_ostrel_input(input);
    if (!read)
        return failure("Invalid input: " + read.error().message());
    const std::string& id = read->ostrel_id;

    auto recipe = context.registry->find_ostrel(id);
    if (!recipe)
        return failure(str_cat("Ostrel not found: ", id, ". Error: ", recipe.error().message()));
    // Both refusals come before the variable check; otherwise the model would be told to ask the
    // user for values of a recipe it cannot start.
    if (recipe->output.type == OutputType::PlaybookVerdicts)
        return failure(std::string(kPlaybookRefusal));
    if (recipe->engine == EngineType::Sql)
        return failure(std::string(kQueryRefusal));

    // Only presence counts: a variable sent as null or as an empty string passes. The first one
    // missing ends the call, so several gaps are reported one call at a time.
    for (const auto& [name, variable] : recipe->variables)
        if (is_required(variable) && !read->variables.contains(name))
            return failure(str_cat("Missing required variable: '", name,
                                   "'. Use prompt_user to ask the user for this value."));

    ExecutionContext run;
    run.content = context.working_copy.content;
    run.variables = read->variables;
    run.document = DocumentContext{.id = context.working_copy.document_id,
                                   .title = context.working_copy.title,
                                   .word_count = documents::count_words(context.working_copy.content),
                                   .tags = {},
                                   .language = context.document_language};
    run.meta = current_meta_times();
    auto rendered = context.registry->render(id, std::move(run), RenderErrors::WithCauses);
    if (!rendered)
        return failure("Failed to render Ostrel template: " + rendered.error().message());

    // Sizing has to wait for the rendering, since only then is the full length of prompt and
    // system text known.
    if (context.provider_type == providers::ProviderType::Local)
        if (auto refusal = local_size_refusal(*rendered, *recipe, id, context))
            return failure(std::move(*refusal));

    auto answer = context.provider->complete(build_request(*rendered, *recipe, context.provider_type), context.stop);
    if (!answer)
        return failure("LLM call failed: " + answer.error().message());
    // A truncated answer still comes back from complete() as a success, so the stop reason is
    // tested separately; without this, half an answer would be reported as the recipe's result.
    if (answer->stop_reason == "max_tokens" || answer->stop_reason == "model_context_window_exceeded")
        return failure("LLM call failed: the answer was cut off at the output limit");

    std::string content = recipe->output.type == OutputType::Text
                              ? without_prompt_delimiters(answer->content, context.working_copy.content)
                              : std::move(answer->content);
    auto text = result_text(kOstrelResultPrefix,
                            OstrelResultPayload{id, std::string(output_type_name(recipe->output.type)), std::move(content)});
    if (!text)
        return failure(std::string(kUnwritableResultText));
    return ToolCallOutcome{std::move(*text), {}, std::nullopt, false};
}

} // namespace ostrel::chat_tools

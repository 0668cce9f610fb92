/*
 * Turns an instruction and the text around a caret into one prompt, sends it to a model and gives
 * back the passage to insert. generate_inline_insert drives the path: it refuses a blank
 * instruction, has inline_insert_variables trim and shorten the texts, renders both prompt halves,
 * makes the provider and waits for its answer. The answer is tested for being cut off before it is
 * cleaned and tested for emptiness.
 */
#include "inline_insert/inline_insert.hpp"

#include "prompts/prompt_registry.hpp"
#include "providers/provider_factory.hpp"
#include "runtime/runtime.hpp"
#include "shell/app.hpp"
#include "util/code_fence.hpp"
#include "util/json/json_fields.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::inline_insert {
namespace {

// Every field is required.
constexpr Field<InlineInsertInput, nlohmann::ordered_json> kInputFields[] = {
    read_only_member<nlohmann::ordered_json, &InlineInsertInput::instruction>("instruction", Presence::Required),
    read_only_member<nlohmann::ordered_json, &InlineInsertInput::context_before>("context_before", Presence::Required),
    read_only_member<nlohmann::ordered_json, &InlineInsertInput::context_after>("context_after", Presence::Required),
};

// The byte offset after the first `count` characters of `text` (its length when it has fewer).
std::size_t offset_after_chars(std::string_view text, std::size_t count)
{
    std::size_t pos = 0;
    // Counts characters but advances in bytes: in "aéb" the first two characters end at offset 3,
    // since "é" takes two bytes. A step is at least 1, so a decoded length of 0 cannot stall the
    // loop.
    for (std::size_t char_idx = 0; char_idx < count && pos < text.size(); ++char_idx)
        pos += std::max<std::size_t>(utf8::decode_at(text, pos).length, 1);
    return pos;
}

std::size_t count_chars(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count)
        pos += std::max<std::size_t>(utf8::decode_at(text, pos).length, 1);
    return count;
}

std::string last_chars(std::string_view text, std::size_t limit)
{
    // Walks the text once to count and once to skip: with 10 characters and a limit of 4 it skips
    // 6 and keeps the rest. The early return also keeps total - limit from wrapping below zero.
    const std::size_t total = count_chars(text);
    if (total <= limit)
        return std::string(text);
    return std::string(text.substr(offset_after_chars(text, total - limit)));
}

std::string first_chars(std::string_view text, std::size_t limit)
{
    return std::string(text.substr(0, offset_after_chars(text, limit)));
}

bool was_cut_off(const std::optional<std::string>& stop_reason)
{
    // An absent stop reason equals neither text, so such an answer counts as complete.
    return stop_reason == "max_tokens" || stop_reason == "model_context_window_exceeded";
}

// The answer without a surrounding code fence and without line breaks left at either end.
std::string cleaned_answer(std::string_view content)
{
    const std::string unfenced = strip_code_fence(content);
    // The view points into unfenced, which therefore has to live until the final copy is made.
    // Spaces and tabs stay: "\n  a \r\n" becomes "  a ".
    std::string_view text = unfenced;
    while (!text.empty() && (text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return std::string(text);
}

} // namespace

Result<InlineInsertInput> decode_inline_insert_input(const nlohmann::ordered_json& value)
{
    return json::read_record(value, "struct InlineInsertInput", kInputFields);
}

nlohmann::ordered_json inline_insert_variables(const InlineInsertInput& input)
{
    nlohmann::ordered_json variables = nlohmann::ordered_json::object();
    variables["instruction"] = std::string(trim_white_space(input.instruction));
    // Both sides keep the part nearest the caret: of 5000 characters before it the first 1000 are
    // dropped, of 5000 after it the last 1000.
    variables["context_before"] = last_chars(input.context_before, kContextChars);
    variables["context_after"] = first_chars(input.context_after, kContextChars);
    return variables;
}

Result<std::string> generate_inline_insert(App& app, Database& db, const prompts::PromptRegistry& prompts,
                                           providers::ProviderType provider,
                                           const std::optional<std::string>& auth_token,
                                           const InlineInsertInput& input, std::stop_token stop)
{
    if (trim_white_space(input.instruction).empty())
        return fail("Describe what should be written first");
    // Both templates are rendered before a provider is made, so a prompt error is answered without
    // one.
    const nlohmann::ordered_json variables = inline_insert_variables(input);
    auto system = prompts.render_prompt_system(prompts::PromptId::InlineInsert, variables);
    if (!system)
        return fail("Failed to render inline insert prompt: ", system.error().message());
    auto user = prompts.render_prompt_user(prompts::PromptId::InlineInsert, variables);
    if (!user)
        return fail("Failed to render inline insert prompt: ", user.error().message());
    if (!*user)
        return fail("Inline insert prompt is missing its user template");

    auto model = OSTREL_TRY(providers::create_provider(provider, auth_token, &db, app));
    providers::CompletionRequest request;
    request.messages.push_back(providers::ChatMessage{"user", std::move(**user), {}});
    request.options.system = std::move(*system);
    request.options.model_mode = "quality";
    request.options.max_tokens = 1024;
    request.options.temperature = 0.4F;
    request.options.workload_kind = providers::WorkloadKind::BatchTransform;
    // The lambda borrows model, request and stop from this frame and moves the request away, so it
    // may run only once and has to finish before this function returns.
    const providers::CompletionResponse answer = OSTREL_TRY(app.runtime().run_blocking(
        [&model, &request, &stop] { return model->complete(std::move(request), stop); }));

    // Tested ahead of the cleaning, so that a partial passage is refused rather than inserted.
    if (was_cut_off(answer.stop_reason))
        return fail("The text to insert was cut off at the length limit. Try again.");
    std::string text = cleaned_answer(answer.content);
    if (text.empty())
        return fail("Model returned nothing to insert");
    return text;
}

} // namespace ostrel::inline_insert

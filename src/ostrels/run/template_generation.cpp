/*
 * Turns a short description into a recipe template with one model call. The request becomes a JSON
 * value that feeds both the system and the user prompt, and the answer then passes three steps in
 * order: the length check, the fence removal and the content token check. Each stage returns its
 * own failure at once, so a blank description or a prompt that does not render costs no provider
 * call. No state is kept between calls apart from the compiled pattern.
 */
#include "ostrels/run/template_generation.hpp"

#include <re2/re2.h>

#include "prompts/prompt_id.hpp"
#include "prompts/prompt_registry.hpp"
#include "providers/provider_factory.hpp"
#include "util/code_fence.hpp"
#include "util/json/json_fields.hpp"
#include "util/white_space.hpp"

namespace ostrel {

namespace {

constexpr Field<GenVariableSpec, nlohmann::ordered_json> kSpecFields[] = {
    read_only_member<nlohmann::ordered_json, &GenVariableSpec::name>("name", Presence::Required),
    read_only_member<nlohmann::ordered_json, &GenVariableSpec::var_type>("var_type", Presence::Required),
};

// Ends with an empty line so that the line it is put in front of stays a paragraph of its own.
constexpr std::string_view kContentBlock = "Document:\n{{content}}\n\n";
constexpr std::string_view kLanguageLine = "Respond in the same language";

// Two or three braces on either side, unbalanced too, with any white space inside.
const RE2& content_token_pattern()
{
    // Compiled on the first call and shared afterwards. A mere test such as {{#if content}} does
    // not match, so a template holding only that still gets the content block.
    static const RE2 pattern(R"(\{\{\{?\s*content\s*\}?\}\})");
    return pattern;
}

// The first line of the contract that is not blank, trimmed; none for an empty contract.
std::optional<std::string_view> contract_anchor(std::string_view contract)
{
    while (!contract.empty()) {
        const std::size_t line_feed = contract.find('\n');
        std::string_view line = contract.substr(0, line_feed);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        line = trim_white_space(line);
        if (!line.empty())
            return line;
        // The last line has no line feed. Without this exit, npos + 1 would wrap to 0, nothing
        // would be removed and the loop would not end.
        if (line_feed == std::string_view::npos)
            break;
        contract.remove_prefix(line_feed + 1);
    }
    return std::nullopt;
}

// Where the content block goes: the anchor's first occurrence, else the last language line when
// it begins a line.
std::optional<std::size_t> insertion_position(std::string_view text, std::string_view contract)
{
    // The anchor may be found in the middle of a line; the caller moves back to the line's start.
    // An anchor absent from the text falls through to the language line.
    if (auto anchor = contract_anchor(contract))
        if (auto found = text.find(*anchor); found != std::string_view::npos)
            return found;
    const std::size_t language = text.rfind(kLanguageLine);
    // Only the last occurrence is looked at: when it sits inside a sentence, an earlier one that
    // begins a line is not tried.
    if (language != std::string_view::npos && (language == 0 || text[language - 1] == '\n'))
        return language;
    return std::nullopt;
}

nlohmann::ordered_json draft_data(const TemplateDraftRequest& request, std::string_view description)
{
    // Starting from array() keeps an empty variable list as [] instead of null.
    auto variables = nlohmann::ordered_json::array();
    for (const GenVariableSpec& variable : request.variables)
        variables.push_back({{"name", variable.name}, {"var_type", variable.var_type}});
    return {
        {"description", description},
        {"output_type", request.output_type},
        {"output_contract", trim_white_space(request.output_contract)},
        {"variables", std::move(variables)},
        {"context_tokens", request.context_tokens},
    };
}

bool cut_off(const providers::CompletionResponse& response)
{
    return response.stop_reason == "max_tokens" || response.stop_reason == "model_context_window_exceeded";
}

} // namespace

Result<GenVariableSpec> decode_json(const nlohmann::ordered_json& value, std::type_identity<GenVariableSpec>)
{
    return json::read_record(value, "struct GenVariableSpec", kSpecFields);
}

std::string ensure_content_token(std::string_view text, std::string_view output_contract)
{
    if (RE2::PartialMatch(text, content_token_pattern()))
        return std::string(text);
    const auto position = insertion_position(text, output_contract);
    if (!position)
        return str_cat(trim_end_white_space(text), "\n\nDocument:\n{{content}}");
    // The block goes at the start of the line that holds the position.
    std::size_t line_start = 0;
    // The guard matters because 0 - 1 would wrap and search the whole text. With "Do it.\nFormat:
    // JSON" and the anchor "JSON" at 15, the line feed at 6 gives a line start of 7.
    if (*position > 0)
        if (const std::size_t line_feed = text.rfind('\n', *position - 1); line_feed != std::string_view::npos)
            line_start = line_feed + 1;
    const std::string_view before = text.substr(0, line_start);
    // The text before already ends with one line feed, so one more makes the empty line. The
    // example becomes "Do it.\n\nDocument:\n{{content}}\n\nFormat: JSON".
    const std::string_view separator = line_start == 0 || before.ends_with("\n\n") ? "" : "\n";
    return str_cat(before, separator, kContentBlock, text.substr(line_start));
}

Result<std::string> generate_ostrel_template(App& app, Database* db, const prompts::PromptRegistry& prompts,
                                             const TemplateDraftRequest& request)
{
    const std::string_view description = trim_white_space(request.description);
    if (description.empty())
        return fail("Describe what the Ostrel should do.");
    const nlohmann::ordered_json data = draft_data(request, description);

    auto system = prompts.render_prompt_system(prompts::PromptId::GenerateOstrelTemplate, data);
    if (!system)
        return fail("Failed to render the generator prompt");
    auto user = prompts.render_prompt_user(prompts::PromptId::GenerateOstrelTemplate, data);
    if (!user)
        return fail("Failed to render the generator prompt");
    // Two levels to tell apart: the result says whether rendering worked, the optional inside
    // whether the prompt has a user part at all.
    if (!*user)
        return fail("generate-ostrel-template prompt has no user template");

    providers::CompletionRequest completion;
    completion.messages.push_back(providers::ChatMessage{.role = "user", .content = std::move(**user), .attachments = {}});
    completion.options.system = std::move(*system);
    completion.options.model_mode = "fast";
    completion.options.max_tokens = 2048;
    completion.options.temperature = 0.3F;
    completion.options.workload_kind = providers::WorkloadKind::BatchTransform;

    auto provider = OSTREL_TRY(providers::create_provider(request.provider, request.auth_token, db, app));
    auto response = provider->complete(std::move(completion), {});
    if (!response)
        return fail("Template generation failed: ", response.error().message());
    // Checked before the text is used, since a template that stops half-way would otherwise be
    // returned as a finished draft.
    if (cut_off(*response))
        return fail("The generated Ostrel was cut off at the length limit. Try again.");
    const std::string body = strip_code_fence(response->content);
    // Must come before the token is ensured: an empty answer would otherwise turn into a bare
    // content block and look like a success.
    if (body.empty())
        return fail("The model returned an empty template.");
    return ensure_content_token(body, request.output_contract);
}

} // namespace ostrel

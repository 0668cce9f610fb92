/*
 * Asks a model for rewrites of one flagged passage and turns its answer into a short list of
 * variants. suggest_remediations renders the system and user prompts from the same data, sends
 * them in one blocking call and hands the answer to parse_remediation_variants, which strips,
 * slices, parses and filters it. Failures travel as Result values, so the first one ends the
 * request. Two field tables drive the reading of the input and of each variant.
 */
#include "playbook/remediation.hpp"

#include "prompts/prompt_registry.hpp"
#include "providers/provider_factory.hpp"
#include "runtime/runtime.hpp"
#include "shell/app.hpp"
#include "util/code_fence.hpp"
#include "util/json/json_parse.hpp"
#include "util/json/json_fields.hpp"
#include "util/log.hpp"
#include "util/white_space.hpp"

namespace ostrel::playbook {

namespace {

using Json = nlohmann::ordered_json;

// The last two entries carry no Presence::Required, in line with their std::optional members; a
// new member of the struct is read only once it has an entry here.
constexpr Field<RemediationInput, Json> kInputFields[] = {
    read_only_member<Json, &RemediationInput::anchored_text>("anchored_text", Presence::Required),
    read_only_member<Json, &RemediationInput::comment>("comment", Presence::Required),
    read_only_member<Json, &RemediationInput::status>("status", Presence::Required),
    read_only_member<Json, &RemediationInput::category>("category", Presence::Required),
    read_only_member<Json, &RemediationInput::severity>("severity", Presence::Required),
    read_only_member<Json, &RemediationInput::preferred>("preferred"),
    read_only_member<Json, &RemediationInput::model_wording>("model_wording"),
};

// Both texts are required, so an item without a rationale is refused, and read_variants then
// refuses the whole answer.
constexpr Field<RemediationVariant, Json> kVariantFields[] = {
    read_only_member<Json, &RemediationVariant::text>("text", Presence::Required),
    read_only_member<Json, &RemediationVariant::rationale>("rationale", Presence::Required),
};

constexpr std::string_view kInvalidAnswer = "Model did not return valid remediation suggestions";

// An absent stop reason equals neither text, so such an answer counts as complete and goes on to
// be parsed.
bool was_cut_off(const std::optional<std::string>& stop_reason)
{
    return stop_reason == "max_tokens" || stop_reason == "model_context_window_exceeded";
}

// The JSON text of the answer: all of it when it begins with "[", else from the first "[" to the
// last "]" when both are there in that order, else all of it (which then fails to read).
std::string_view json_slice(std::string_view text)
{
    if (text.starts_with('['))
        return text;
    const std::size_t open = text.find('[');
    const std::size_t close = text.rfind(']');
    // The order test matters because the sizes are unsigned: for "] [" the length below would wrap
    // around.
    if (open == std::string_view::npos || close == std::string_view::npos || open > close)
        return text;
    // For "Here: [1] ok", open is 6 and close is 8, so three characters, "[1]", are taken. The
    // result is a view into the caller's text.
    return text.substr(open, close - open + 1);
}

Result<RemediationVariant> read_variant(const Json& value)
{
    return json::read_record(value, "struct RemediationVariant", kVariantFields);
}

// All or nothing: one bad item refuses the list even when good ones precede it. The error texts
// made here stay internal, since parse_remediation_variants replaces them with kInvalidAnswer.
Result<std::vector<RemediationVariant>> read_variants(std::string_view text)
{
    const Json value = OSTREL_TRY(json::parse_strict_ordered(text, json::DuplicateKeys::Keep));
    if (!value.is_array())
        return fail("not an array");
    std::vector<RemediationVariant> variants;
    for (const Json& item : value) {
        if (!item.is_object())
            return fail("an item is not an object");
        variants.push_back(OSTREL_TRY(read_variant(item)));
    }
    return variants;
}

} // namespace

Result<RemediationInput> decode_remediation_input(const Json& value)
{
    return json::read_record(value, "struct RemediationInput", kInputFields);
}

Json remediation_template_data(const RemediationInput& input)
{
    Json data = Json::object();
    data["anchored_text"] = input.anchored_text;
    data["comment"] = input.comment;
    data["status"] = input.status;
    data["category"] = input.category;
    data["severity"] = input.severity;
    if (input.preferred)
        data["preferred"] = *input.preferred;
    if (input.model_wording)
        data["model_wording"] = *input.model_wording;
    return data;
}

Result<std::vector<RemediationVariant>> parse_remediation_variants(std::string_view answer)
{
    // Kept in a named string because json_slice returns a view into it, which has to stay valid
    // while read_variants parses.
    const std::string unfenced = strip_code_fence(answer);
    auto read = read_variants(json_slice(unfenced));
    if (!read)
        return fail(kInvalidAnswer);
    std::vector<RemediationVariant> kept;
    for (RemediationVariant& variant : *read) {
        // Only kept variants count towards the limit: the texts "A", "", "B", "C", "D" give A, B
        // and C, and "D" is never looked at.
        if (kept.size() == kRemediationVariants)
            break;
        // Trimming is only for the test; the variant is kept with its own white space.
        if (!trim_white_space(variant.text).empty())
            kept.push_back(std::move(variant));
    }
    // An empty array parses well and ends here too, not as an invalid answer.
    if (kept.empty())
        return fail("Model returned no usable remediation suggestions");
    if (kept.size() < kRemediationVariants)
        log::get("ostrel_lib::commands::remediation")
            ->warn("[remediate_fragment] expected {} variants, got {}", kRemediationVariants, kept.size());
    return kept;
}

Result<std::vector<RemediationVariant>> suggest_remediations(App& app, Database& db,
                                                             const prompts::PromptRegistry& prompts,
                                                             providers::ProviderType provider,
                                                             const std::optional<std::string>& auth_token,
                                                             const RemediationInput& input,
                                                             std::stop_token stop)
{
    if (trim_white_space(input.anchored_text).empty())
        return fail("Cannot remediate an empty fragment");
    const Json data = remediation_template_data(input);
    auto system = prompts.render_prompt_system(prompts::PromptId::Remediation, data);
    if (!system)
        return fail("Failed to render remediation prompt: ", system.error().message());
    auto user = prompts.render_prompt_user(prompts::PromptId::Remediation, data);
    if (!user)
        return fail("Failed to render remediation prompt: ", user.error().message());
    // Two levels to test: the Result says whether rendering worked, the optional inside it whether
    // the prompt has a user template at all.
    if (!*user)
        return fail("Remediation prompt is missing its user template");

    // Created only after both prompts are rendered, so a template failure is reported before any
    // provider is set up.
    auto model = OSTREL_TRY(providers::create_provider(provider, auth_token, &db, app));
    providers::CompletionRequest request;
    request.messages.push_back(providers::ChatMessage{"user", std::move(**user), {}});
    request.options.system = std::move(*system);
    request.options.model_mode = "quality";
    request.options.max_tokens = 2048;
    request.options.temperature = 0.3F;
    request.options.workload_kind = providers::WorkloadKind::BatchTransform;
    // The lambda borrows these locals and moves the request out, so it can run only once and has
    // to finish before they go out of scope; run_blocking returns with the response.
    const providers::CompletionResponse answer = OSTREL_TRY(app.runtime().run_blocking(
        [&model, &request, &stop] { return model->complete(std::move(request), stop); }));
    // Tested before parsing: a cut-off array usually lacks its closing bracket and would otherwise
    // be reported as an invalid answer, hiding the real cause.
    if (was_cut_off(answer.stop_reason))
        return fail("The suggested fix was cut off at the length limit. Try again.");
    return parse_remediation_variants(answer.content);
}

Json to_json(const std::vector<RemediationVariant>& variants)
{
    Json out = Json::array();
    // Each inner pair begins with a string, so the braces build an object with two keys, not an
    // array of arrays.
    for (const RemediationVariant& variant : variants)
        out.push_back(Json{{"text", variant.text}, {"rationale", variant.rationale}});
    return out;
}

} // namespace ostrel::playbook

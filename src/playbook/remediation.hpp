#pragma once

// Rewrite suggestions for one flagged passage of a document: one model call with the prompt
// "remediation" asks for three drop-in rewrites, best first, each with a one-sentence rationale,
// and the answer becomes one to three of them. Nothing is stored; a retry is a new request.

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "providers/llm_provider.hpp"
#include "util/result.hpp"

namespace ostrel {
class App;
class Database;
} // namespace ostrel

namespace ostrel::prompts {
class PromptRegistry;
}

namespace ostrel::playbook {

inline constexpr std::size_t kRemediationVariants = 3;

// The page's `input`: the passage and what is known of its flag; `preferred` and
// `model_wording` come with a playbook finding. Other keys are ignored; a key given twice, a
// missing required key or a value of another type is refused.
struct RemediationInput {
    std::string anchored_text;
    std::string comment;
    std::string status;
    std::string category;
    std::string severity;
    std::optional<std::string> preferred;
    std::optional<std::string> model_wording;
};

struct RemediationVariant {
    std::string text;
    std::string rationale;
};

Result<RemediationInput> decode_remediation_input(const nlohmann::ordered_json& value);

inline Result<RemediationInput> decode_json(const nlohmann::ordered_json& value, std::type_identity<RemediationInput>)
{
    return decode_remediation_input(value);
}

// The prompt's variables: the five texts, then `preferred` and `model_wording` only when
// present (an absent one is left out, not null, so the template's test on it is false).
nlohmann::ordered_json remediation_template_data(const RemediationInput& input);

// The model's answer read as suggestions: a code fence dropped, the JSON taken whole when it
// begins with "[", else from the first "[" to the last "]"; one strict array of objects with the
// texts `text` and `rationale` (other keys ignored). The first three whose text is not blank are
// kept as they are; fewer than three are logged. Refused with
//   "Model did not return valid remediation suggestions"   (no such array)
//   "Model returned no usable remediation suggestions"     (none with text)
Result<std::vector<RemediationVariant>> parse_remediation_variants(std::string_view answer);

// The whole request, or one of these texts:
//   "Cannot remediate an empty fragment"     (a blank passage; nothing rendered, nothing sent)
//   "Failed to render remediation prompt: …", "Remediation prompt is missing its user template"
//   the provider factory's text, or the model call's error, unchanged
//   "The suggested fix was cut off at the length limit. Try again."  (stop reason "max_tokens"
//                                       or "model_context_window_exceeded"; never parsed)
//   the two texts of parse_remediation_variants
// The request: one user message, the system template, model mode "quality", at most 2048 tokens,
// temperature 0.3, workload BatchTransform, no model and no response format. Blocks its thread
// during the call; `stop` ends the model call under way (the call's own error is answered).
Result<std::vector<RemediationVariant>> suggest_remediations(App& app, Database& db,
                                                             const prompts::PromptRegistry& prompts,
                                                             providers::ProviderType provider,
                                                             const std::optional<std::string>& auth_token,
                                                             const RemediationInput& input,
                                                             std::stop_token stop = {});

// [{"text", "rationale"}, ...].
nlohmann::ordered_json to_json(const std::vector<RemediationVariant>& variants);

} // namespace ostrel::playbook

#pragma once

// A recipe's template drafted by the model from a short description: one model call with the
// built-in prompt "generate-ostrel-template", the answer cleaned of a code fence and made to
// reference the document content. Nothing is written or stored; the page decides whether the
// draft replaces the recipe's template.

#include <optional>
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

namespace prompts {
class PromptRegistry;
}

// One declared variable of the recipe being drafted.
struct GenVariableSpec {
    std::string name;
    std::string var_type; // the variable's kind, as free text

    bool operator==(const GenVariableSpec&) const = default;
};

// {"name": ..., "var_type": ...} (both required, other keys ignored) or [name, var_type].
Result<GenVariableSpec> decode_json(const nlohmann::ordered_json& value, std::type_identity<GenVariableSpec>);

struct TemplateDraftRequest {
    providers::ProviderType provider = providers::ProviderType::Local;
    std::string description;
    std::string output_type;     // as the page sent it
    std::string output_contract; // the exact answer shape the recipe asks for; may be empty
    std::vector<GenVariableSpec> variables;
    std::vector<std::string> context_tokens;
    std::optional<std::string> auth_token;
};

// The drafted template. Fails with "Describe what the Ostrel should do." for a blank description
// (before anything else), "Failed to render the generator prompt", "generate-ostrel-template
// prompt has no user template", the provider factory's text, "Template generation failed: " and
// the provider's error, "The generated Ostrel was cut off at the length limit. Try again." and
// "The model returned an empty template.". Blocks for the model call.
Result<std::string> generate_ostrel_template(App& app, Database* db, const prompts::PromptRegistry& prompts,
                                             const TemplateDraftRequest& request);

// `text` when it already holds the content token ({{content}} or {{{content}}}, spaces inside
// allowed); otherwise `text` with "Document:\n{{content}}\n\n" put at the start of the line that
// holds the output contract's first non-blank line, else of a line that begins with the last
// "Respond in the same language", else appended after one empty line.
std::string ensure_content_token(std::string_view text, std::string_view output_contract);

} // namespace ostrel

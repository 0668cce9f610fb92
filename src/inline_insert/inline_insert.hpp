#pragma once

// The inline insert: the user puts the caret at one spot of a document and says in a few words
// what to write there; one model call (the built-in prompt "inline-insert", through the provider
// the user chose) gives exactly that passage as plain text, which the page stages as an
// insertion at the caret. Nothing is stored and nothing is cancellable; several inserts may run
// at once.

#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>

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

namespace ostrel::inline_insert {

// How much text around the caret the model sees on each side, in characters (Unicode scalar
// values): the last ones before the caret, the first ones after it.
inline constexpr std::size_t kContextChars = 4000;

// The page's `input`: {"instruction", "context_before", "context_after"}, all required texts,
// each given once, or an array of the three in that order.
struct InlineInsertInput {
    std::string instruction;
    std::string context_before;
    std::string context_after;
};

Result<InlineInsertInput> decode_inline_insert_input(const nlohmann::ordered_json& value);

inline Result<InlineInsertInput> decode_json(const nlohmann::ordered_json& value, std::type_identity<InlineInsertInput>)
{
    return decode_inline_insert_input(value);
}

// The prompt variables: the instruction trimmed, the last kContextChars characters before the
// caret and the first kContextChars after it (shorter texts whole and untrimmed).
nlohmann::ordered_json inline_insert_variables(const InlineInsertInput& input);

// The passage to insert, never empty, or one of these texts:
//   "Describe what should be written first"      (a blank instruction; nothing rendered or sent)
//   "Failed to render inline insert prompt: …", "Inline insert prompt is missing its user template"
//   the provider factory's text, or the model call's error, unchanged
//   "The text to insert was cut off at the length limit. Try again."  (stop reason "max_tokens" or
//                                                  "model_context_window_exceeded")
//   "Model returned nothing to insert"           (empty once a code fence and line breaks at
//                                                  either end are gone)
// The request: one user message, the system template, model mode "quality", at most 1024 tokens,
// temperature 0.4, workload BatchTransform, no model named. Blocks its thread during the call;
// `stop` ends the model call under way (its transfer aborted, the call's own error answered).
Result<std::string> generate_inline_insert(App& app, Database& db, const prompts::PromptRegistry& prompts,
                                           providers::ProviderType provider,
                                           const std::optional<std::string>& auth_token,
                                           const InlineInsertInput& input, std::stop_token stop = {});

} // namespace ostrel::inline_insert

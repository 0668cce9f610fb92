#pragma once

// The built-in prompts: one YAML document compiled into the program (bundled/prompts/prompts.yaml)
// that holds the default texts of the fifteen prompts, keyed by wire name.
//
//   version: 1
//   prompts:
//     document-chat:
//       name: "..."            (what the user calls it)
//       description: "..."     (what it is for, in the user's words)
//       language: en
//       system: |
//         ...
//       user: |          (seven prompts only)
//         ...

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "prompts/prompt_id.hpp"
#include "util/result.hpp"

namespace ostrel::prompts {

// One prompt's texts.
struct SystemPrompt {
    std::string description;           // what it is for, in the user's words; empty when the file has none
    std::string language = "en";       // the prompt's own wording; informative only
    std::string system;                // the system template
    std::optional<std::string> user;   // the user-message template, for prompts that send one
    std::string name;                  // the name the user knows it by; empty when the file has none

    bool operator==(const SystemPrompt&) const = default;
};

struct PromptConfig {
    std::uint32_t version = 1;
    std::map<std::string, SystemPrompt, std::less<>> prompts; // by wire name

    bool operator==(const PromptConfig&) const = default;

    // The prompt of `id`, or none when the set lacks it.
    const SystemPrompt* find(PromptId id) const;
};

// Reads a prompts document of this shape. Unknown keys are ignored at both levels; a key given
// twice fails with the reader's "duplicate field `x`", a missing `prompts` or `system` with
// "missing field `x`", each naming the place.
Result<PromptConfig> read_prompt_config(std::string_view text);

// The built-in prompts, parsed from the compiled-in text. Fails with "Bundled prompts is not
// valid UTF-8" or "Failed to parse bundled prompts YAML: " + the reader's message.
Result<PromptConfig> parse_builtin_prompts();

// The built-in prompts parsed once for the process, on first use. A build whose built-in text
// does not parse stops the process ("bundled prompts must parse").
const PromptConfig& builtin_prompt_config();

// The compiled-in text itself.
std::string_view builtin_prompts_text();

} // namespace ostrel::prompts

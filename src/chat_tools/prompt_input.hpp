#pragma once

// The input of prompt_user, read with record_reader.hpp's rules. The prompt and option records
// are the ones the result carries (result_payloads.hpp); the reader never sets an answer.
//
// A prompt whose "options" key is missing or null has no options list; an empty array gives an
// empty list. The two stay apart here; the tool decides what each means. The reader relates no
// field to another: any text is a type, a default need not be among the options, ids may repeat.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "chat_tools/result_payloads.hpp"
#include "util/result.hpp"

namespace ostrel::chat_tools {

struct PromptUserInput {
    std::vector<UserPromptDef> prompts; // not limited here; the tool takes 1 to 5
    std::optional<std::string> context;
    bool operator==(const PromptUserInput&) const = default;
};

// The tool's input as the model sent it.
Result<PromptUserInput> deserialize_prompt_user_input(const nlohmann::ordered_json& value);

// The nested records, from values whose keys are already in byte order.
Result<UserPromptDef> deserialize_user_prompt_def(const nlohmann::json& value);
Result<PromptOption> deserialize_prompt_option(const nlohmann::json& value);

} // namespace ostrel::chat_tools

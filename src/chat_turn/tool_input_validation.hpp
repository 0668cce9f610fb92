#pragma once

// The check of a tool call's input before the tool runs. Harmless slips of the model are repaired
// first (an array or object sent as the text of one), then the input is validated against the
// schema the model was offered for the tool. A call that fails does not run: the lines of what is
// wrong go back to the model as the tool's result, so that it can correct itself.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace ostrel::chat_turn {

// One line per violation: "<JSON pointer into the input>: <message>", or the message alone for a
// violation of the whole input (a missing required property, the wrong type of the input).
using ToolInputErrors = std::vector<std::string>;

// The prepared input, or at least one error line. An object's members are repaired one by one
// against their property schemas; any other input, a top-level string included, is taken as it
// is. The schema is compiled on every call; one that does not compile gives the single line
// "Schema compilation error: " and the validator's sentence.
std::variant<nlohmann::ordered_json, ToolInputErrors> validate_tool_input(const nlohmann::ordered_json& input,
                                                                          const nlohmann::json& schema);

// "Invalid input for '<tool>'. Errors:", a "- " line per error, and "Please fix the input and try
// again.", joined by single line breaks.
std::string format_tool_input_errors(std::string_view tool_name, ToolInputErrors errors);

} // namespace ostrel::chat_turn

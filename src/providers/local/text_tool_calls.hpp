#pragma once

// Tool calls that a local model wrote into its answer text instead of the structured field, in the
// forms real models write them:
//   - an object {"name": …, "arguments" | "parameters": …}, bare, in <tool_call> tags or in a
//     fenced block, followed by prose or by a second call;
//   - an object {"function": "<tool>", "arguments": …} (often after a line "Action: …"), or
//     {"function": {"name": …, "arguments": …}} as the structured field has it;
//   - a JSON array of such objects, or ["<tool>", {…}];
//   - the tool's name and its arguments in brackets, [search_document, {"query": "x"}];
//   - a label "[function_call: <tool>]" and, below it, the object of its arguments.
// A call counts only when it names one of the request's tools, and it is read as one complete
// JSON value (repaired when it is almost JSON), wherever it stands and whatever follows it. One
// pass finds the matching brackets of the whole text, so a reply of megabytes is read in time
// linear in its length apart from the candidates tried.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ostrel::providers {

struct TextToolCall {
    std::string name;
    nlohmann::ordered_json input;
};

struct TextToolCalls {
    // The first call, from the left, that names one of the tools; none when there is none.
    std::optional<TextToolCall> first;
    // The text without the JSON of every call found (with the tags, the fence or the label around
    // it) and, when a call was found, without the objects on lines of their own written as calls of
    // tools the request does not offer; the prose around them kept, runs of blank lines shortened
    // and the ends trimmed. The text unchanged when no call was found.
    std::string visible;
};

// The calls of `tool_names` written into `text`. With no tool names nothing is a call.
TextToolCalls find_text_tool_calls(std::string_view text, std::span<const std::string> tool_names);

// The call a JSON value describes, when it names one of `tool_names`: an object with a text
// "name" (input "arguments", else "parameters", else {}; a text or null input is kept as it is),
// an object with "function" (a text name, or an object with "name" and "arguments"), an array
// ["<tool>", {…}], or the first call of an array of such objects.
std::optional<TextToolCall> tool_call_of_value(const nlohmann::ordered_json& value,
                                               std::span<const std::string> tool_names);

} // namespace ostrel::providers

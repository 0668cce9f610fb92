#pragma once

// The recipes' prompts put the content between two lines `"""` ("""\n{{content}}\n"""), and small
// models often answer a text recipe in the same frame. Such a frame is the prompt's, not the
// answer's: shown, staged or written into the document it would add two lines the user never
// wrote.

#include <string>
#include <string_view>

namespace ostrel {

inline constexpr std::string_view kPromptDelimiter = "\"\"\"";

// `answer` without its first and last lines when both are the delimiter (blanks around it
// ignored) and `input` is not itself framed so; otherwise `answer` unchanged.
std::string without_prompt_delimiters(std::string_view answer, std::string_view input);

} // namespace ostrel

#pragma once

// The JSON a model answers when it is asked to classify a document (the memory bootstrap, the
// import classifier): read tolerantly, since models like to wrap it in a code fence.

#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel::document_memory {

// The text trimmed; when it is longer than two bytes and begins with three backticks, leading
// "```json" fences, then leading "```" fences, then trailing "```" fences are removed and the
// rest trimmed again. What is left is read as one JSON value of any kind (objects keep their key
// order; of a key given twice the last wins). Fails with "Invalid JSON: " + the reader's message
// + " — raw: " + the first 200 bytes of the text as received, cut back to a whole character.
Result<nlohmann::ordered_json> parse_memory_json(std::string_view text);

} // namespace ostrel::document_memory

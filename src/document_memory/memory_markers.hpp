#pragma once

// The two markers by which a model's answer feeds a document's memory:
//   "[CONSTRAINT: <rule>]" on a line of its own, a durable rule the user laid down;
//   "[MEMORY: type=<document_type>, lang=<language_code>, tone=<tone>]" at the end of the answer,
//   the classification the memory-bootstrap instruction asks for.
// Both are taken out of the answer before it is shown. Extraction never fails: unmatched or
// malformed markers stay in the text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filesystem/document_frontmatter.hpp"

namespace ostrel::document_memory {

struct ConstraintMarkers {
    std::vector<std::string> constraints; // in order of appearance, each clipped to 200 characters
    std::string answer;                   // without the markers
};

// Takes out every "[CONSTRAINT:" … "]" (the first "]" after it), with one line break right after
// it; the inner text, through clip_prompt_snippet(…, 200), is a rule unless it is empty. Then
// every run of three or more line feeds becomes two, and trailing white space goes.
ConstraintMarkers extract_constraint_markers(std::string_view answer);

struct MemoryMarker {
    DocumentMemoryBlock block; // only document_type, language and tone, any of them absent
    std::string answer;        // cut before the marker, trailing white space removed
};

// The last "[MEMORY:" of the answer (trailing white space ignored) closed by the next "]" with at
// most 100 bytes after it. Its items "key=value" (split at ",", then at the first "=", all
// trimmed) set: "type" normalize_document_type, "lang" normalize_language_code, "tone"
// normalize_document_type; other keys and items without "=" are ignored, and a later item of a
// key wins even when its value does not normalise. Nothing when there is no such marker or none
// of the three ends up set (the answer is then left as it is).
std::optional<MemoryMarker> extract_memory_markers(std::string_view answer);

} // namespace ostrel::document_memory

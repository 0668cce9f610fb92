#pragma once

// The two markers by which a model's answer feeds a document's memory:
//   "[CONSTRAINT: <rule>]" on a line of its own, a durable rule the user laid down;
//   "[MEMORY: type=<document_type>, lang=<language_code>, tone=<tone>]", the classification the
//   memory-bootstrap instruction asks for at the end of the answer (models write it elsewhere too).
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
// it, or with its whole line when only blanks and emphasis marks ("*", "_", "`") stand beside it
// there; the inner text, through clip_prompt_snippet(…, 200), is a rule unless it is empty. Then
// every run of three or more line feeds becomes two, and trailing white space goes.
ConstraintMarkers extract_constraint_markers(std::string_view answer);

struct MemoryMarker {
    DocumentMemoryBlock block; // only document_type, language and tone, any of them absent
    std::string answer;        // without the tags, trailing white space and leading line feeds removed
};

// The tags "[MEMORY:" … "]" of an answer, taken out so that none reaches the user:
//   - every tag that opens a line (after blanks), with its line when nothing else is on it, and
//     every tag alone on its line but for emphasis marks ("**[MEMORY: …]**"), with its line,
//     wherever that line stands (models write it first, or in the middle);
//   - the last tag of the answer (trailing white space ignored) closed by the next "]" with at
//     most 100 bytes after it, on its line or not, with what follows it.
// Each tag's items "key=value" (split at ",", then at the first "=", all trimmed) set: "type"
// normalize_document_type, "lang" normalize_language_code, "tone" normalize_document_type; other
// keys and items without "=" are ignored, a later item of a key wins even when its value does not
// normalise, and a later tag's values take the place of an earlier one's. Nothing when no tag was
// taken out (an end tag that gives none of the three values is left as it is); a block without
// values when only tags that give none were.
std::optional<MemoryMarker> extract_memory_markers(std::string_view answer);

} // namespace ostrel::document_memory

#pragma once

// Writing the document model as YAML text, over libyaml's emitter, in the plain block layout
// the system's files use:
//
//   id: doc_0123456789ab
//   tags:
//   - contract
//   - '2024'
//   ostrel:
//     language: en
//     constraints: []
//   summary: |-
//     Two lines
//     of text.
//
// - one key per line; nested mappings indented by two spaces; sequence items as "- " lines at
//   the indentation of their key; empty sequences and mappings in the flow forms "[]" and "{}";
// - key order as in the tree; no document markers, no anchors (shared nodes are written out in
//   full), no line folding; the text ends with a line break;
// - a text is plain where YAML allows it and it reads back as the same text; a text that would
//   read back as null, a boolean or a number ("", "~", "true", "1.50") is single-quoted; a text
//   with line breaks is a literal block whose chomping indicator keeps its ending ("|-" without
//   a final line break, "|+" with trailing blank lines); texts that neither form can carry
//   exactly (carriage returns, control characters, spaces before a line break) are
//   double-quoted with escapes;
// - a scalar that means null, a boolean or a number keeps its plain text, so "1.50" stays 1.50;
// - tags are written as they are held.
//
// Reading the text back with yaml::parse gives a tree `equivalent` to the one written.

#include <string>

#include "util/result.hpp"
#include "util/yaml/yaml_node.hpp"

namespace ostrel::yaml {

// The YAML text of `root`. Texts and tags that are not valid UTF-8 are written with U+FFFD in
// place of the bad bytes. Fails only for a tree nested deeper than kMaxParseNesting
// ("recursion limit exceeded") or when the emitter itself refuses (its own message).
Result<std::string> emit(const Node& root);

} // namespace ostrel::yaml

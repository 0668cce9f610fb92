#pragma once

// The placeholder scanner: every placeholder of a Markdown text outside code, grouped by name.
//
// The two syntaxes are fixed patterns (Unicode-aware, case-sensitive), compiled once per process
// at their first use and then shared read-only by every thread:
//   handlebars  \{\{(\p{Lu}[\p{Lu}0-9_]*)(?::([a-z]+))?\}\}
//   bracket     \[(\p{Lu}[\p{Lu}0-9_]*)(?::([a-z]+))?\]
// There is no escape: a backslash before the opening delimiter stops nothing.
//
// Code is what the Markdown adapter (plain CommonMark, no extensions) reports as a code block
// (fenced or indented, fence to fence) or an inline code span (backticks included). HTML, links
// and a front matter at the top are ordinary text here.
//
// Everything here is a pure function of its input, safe on any thread, and cannot fail.

#include <cstddef>
#include <string_view>
#include <vector>

#include "placeholders/placeholder.hpp"

namespace ostrel::placeholders {

// A half-open byte range [start, end) of the text that is code.
struct CodeRange {
    std::size_t start = 0;
    std::size_t end = 0;
};

// The code ranges of a Markdown text, in document order.
std::vector<CodeRange> code_ranges(std::string_view text);

// Every placeholder written outside code, in the order of first appearance. A name's type is
// that of its first occurrence, in text order, whose suffix is "date", "money", "number" or
// "choice"; a name without such a suffix is text. Names compare byte for byte, so `{{CLIENT}}`
// and `[CLIENT]` are one placeholder.
std::vector<Placeholder> scan_placeholders(std::string_view text);

// True exactly when scan_placeholders would find something. Parses no Markdown when neither
// pattern matches anywhere, which is the common case while the user types.
bool contains_placeholders(std::string_view text);

} // namespace ostrel::placeholders

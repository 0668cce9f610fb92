#pragma once

// Reading YAML text into the document model (yaml_node.hpp), over libyaml's event parser.
//
// Hostile text is bounded two ways:
// - nesting: collections nested deeper than kMaxParseNesting stop the parse with
//   "recursion limit exceeded" (the typed readers apply the tighter limit of 128 to what they
//   read, yaml_reader.hpp);
// - aliases: an alias shares its anchor's node, so memory stays proportional to the text; what
//   the document would expand to (Node::weight) may exceed the text's own size by at most
//   kAliasExpansionFactor times, and by at most kAliasExpansionCap in all, or the parse fails
//   with "repetition limit exceeded". Ordinary documents with a few shared blocks stay far below.
// An alias of an anchor whose node is still open (a cycle) fails with "recursion limit
// exceeded"; an alias of an unknown anchor with "unknown anchor".

#include <cstdint>
#include <optional>
#include <string_view>

#include "util/result.hpp"
#include "util/yaml/yaml_error.hpp"
#include "util/yaml/yaml_node.hpp"

namespace ostrel::yaml {

inline constexpr std::size_t kMaxParseNesting = 1024;
inline constexpr std::uint64_t kAliasExpansionFactor = 100;
inline constexpr std::uint64_t kAliasExpansionCap = 4u << 20;

// The one document of `text`. Fails with the parser's own syntax message (which names the line
// and column, "mapping values are not allowed in this context at line 1 column 8"), with
// "EOF while parsing a value" when the text holds no document (empty, or only white space and
// comments), or with "deserializing from YAML containing more than one document is not
// supported". An explicit empty document ("---") is a document whose root is an empty plain
// scalar.
Result<Node> parse(std::string_view text);

// The first document of a text with what follows it, as the typed readers need it: they decode
// what the text holds before a syntax error, so that the faults come in text order.
struct FirstDocument {
    // The text holds a document (possibly cut short by `error`).
    bool found = false;
    // The root; collections still open at a syntax error are kept, marked truncated. Absent when
    // there is no document or the error came before the root began, and after a limit error.
    std::optional<Node> root;
    // The syntax or limit error that ended the first document, if any.
    std::optional<Error> error;
    // Something follows the first document: a second document, or text that fails to parse
    // after the first one ended. Only looked at when `error` is empty.
    bool more_documents = false;
};

FirstDocument parse_first_document(std::string_view text);

} // namespace ostrel::yaml

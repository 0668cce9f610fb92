#pragma once

// What a recipe's template says about other recipes and about its variables, read from the text
// alone without parsing it as a template: the expressions between "{{" and "}}" (or "}}}" after
// "{{{"), the chain expressions among them (`{{chain "a" "b"}}`, each naming recipes by id in
// double quotes) and the variable names they reference through `variables.`.

#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// The texts between the delimiters, in order. An opening "{{" without its closing delimiter ends
// the sequence; nothing nests and nothing is escaped.
std::vector<std::string_view> template_expressions(std::string_view text);

// One group per chain expression that names at least one id in double quotes, ids as written
// (`""` is the empty id). Bare words, key=value words, a lone quote and an unclosed quoted word
// name nothing; block, comment, partial and closing expressions are never chain expressions.
std::vector<std::vector<std::string>> chain_expressions(std::string_view template_text);

// The names referenced as `variables.<name>` or `variables.[<name>]` (not after a letter, digit,
// "_" or "."), each once, in order of first appearance; comments and partials are skipped, the
// conditions of blocks count.
std::vector<std::string> template_variable_references(std::string_view text);

} // namespace ostrel

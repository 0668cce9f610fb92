#pragma once

// The fixed texts of the YAML layer's own refusals, and how a place in the text is added to a
// message: " at line 3 column 7" (both counted from 1), left out for the very start of the text,
// where it would say nothing.

#include <string>
#include <string_view>

#include "util/yaml/yaml_node.hpp"

namespace ostrel::yaml {

inline constexpr std::string_view kNoDocument = "EOF while parsing a value";
inline constexpr std::string_view kMoreThanOneDocument =
    "deserializing from YAML containing more than one document is not supported";
inline constexpr std::string_view kRecursionLimit = "recursion limit exceeded";
inline constexpr std::string_view kRepetitionLimit = "repetition limit exceeded";

// "line 3 column 7".
std::string format_mark(Mark mark);

// `message` + " at " + format_mark(mark), or `message` alone at line 1 column 1.
std::string at_mark(std::string_view message, Mark mark);

} // namespace ostrel::yaml

#pragma once

// Values filled into a front matter. The YAML of a front matter reads what a value says, so a
// value such as "#1 client" (a comment), "Smith: Jones" (a second key) or "[draft]" (a list)
// would silently empty the field, break the block or change its type. Where a placeholder is the
// whole value of a key (or of a list item), a value that would not read back as the same text is
// written as a double-quoted YAML string instead; any other value keeps its bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel::placeholders {

// True when the placeholder at [start, end) of the YAML text is the whole value on its line:
// after "key:" or "- " and white space, with only white space (or a comment) after it.
bool is_whole_yaml_value(std::string_view yaml, std::size_t start, std::size_t end);

// `value` itself when "key: <value>" (or "- <value>", for a list item) reads back as exactly that
// text; otherwise the value as a double-quoted YAML string. The value has no line breaks.
std::string yaml_value_text(std::string_view value, bool list_item);

// True when the line holding `start` is a list item ("- " after the indentation).
bool is_list_item_line(std::string_view yaml, std::size_t start);

// True when the YAML text reads as one mapping.
bool reads_as_mapping(std::string_view yaml);

} // namespace ostrel::placeholders

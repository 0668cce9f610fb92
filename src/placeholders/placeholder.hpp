#pragma once

// The records of the placeholders found in a text: `{{CLIENT_NAME}}` (handlebars) or
// `[CLIENT_NAME]` (bracket), each optionally with a type suffix (`{{DUE:date}}`).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace ostrel::placeholders {

// Declared in this order; written in JSON as the lowercase words.
enum class PlaceholderType : std::uint8_t { Text, Date, Money, Number, Choice };

enum class PlaceholderSyntax : std::uint8_t { Handlebars, Bracket };

// One written placeholder: UTF-8 byte offsets of its first byte and just past its last,
// delimiters, name, colon and suffix included.
struct PlaceholderOccurrence {
    PlaceholderSyntax format = PlaceholderSyntax::Handlebars;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

// One distinct name of a text, with every place it is written, by ascending start.
struct Placeholder {
    std::string name;
    PlaceholderType placeholder_type = PlaceholderType::Text;
    std::vector<PlaceholderOccurrence> occurrences;
};

std::string_view placeholder_type_name(PlaceholderType type);
std::string_view placeholder_syntax_name(PlaceholderSyntax syntax);

// {"name", "placeholderType", "occurrences": [{"format", "start", "end"}]}, in this order.
nlohmann::ordered_json to_json(const Placeholder& placeholder);
nlohmann::ordered_json to_json(const std::vector<Placeholder>& placeholders);

// The text of to_json(placeholders).dump(), written in pieces of about a mebibyte without a JSON
// tree: a list of a million placeholders is then a few dozen bytes each, not a tree of objects.
std::vector<std::string> json_text_pieces(const std::vector<Placeholder>& placeholders);

} // namespace ostrel::placeholders

#pragma once

// Custom properties: the front-matter keys that the document record does not declare, shown to
// the user as texts and lists of texts and written back with their YAML types.
//
// A value is of one of three classes: a scalar (null, boolean, number or text, untagged), a
// scalar list (a sequence of untagged scalars; an empty one too), or complex (a mapping, a tagged
// value, a sequence holding anything else). Complex values are never shown and never touched.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/document_details_records.hpp"
#include "filesystem/document_frontmatter.hpp"
#include "util/yaml/yaml_node.hpp"

namespace ostrel::documents {

enum class PropertyClass : std::uint8_t { Scalar, ScalarList, Complex };

PropertyClass classify_property(const yaml::Node& value);

// The text form of a scalar: null as "", booleans "true"/"false", integers in decimal, floats in
// their shortest form (".nan", ".inf", "-.inf"), texts as they are.
std::string property_value_text(const yaml::Node& scalar);

// The YAML scalar for a text the user typed: "" is null; a text that is exactly the text form of
// an integer (signed 64-bit), a finite float with "." or an exponent, or a boolean gets that type;
// every other text stays text, unchanged. So "42", "-7", "3.0" and "true" are typed, while
// "01234", "+5", "1.10", "1e5", "1e999" and " 5" keep their exact text: a value is never changed
// in its form by being read and written.
yaml::Node typed_value_from_text(std::string_view text);

// A key of 1 to 64 characters: an ASCII letter or "_", then ASCII letters, digits, "-" or "_".
bool is_valid_property_key(std::string_view key);

// The listable custom keys, in file order: scalars as texts, scalar lists as lists of texts.
std::vector<DocumentProperty> list_properties(const FrontmatterExtra& extra);

// The custom keys after an update that names `incoming`: complex values stay where they are;
// listable values survive only when named, with the named value; new keys follow the existing
// ones. A reserved key (one the record declares) or an invalid key is dropped with a warning
// ("[update_document_details] dropped reserved property key: <key>", "... dropped invalid
// property key: <key>"); of two properties with one key the later value is taken at the place of
// the first. A named value whose text equals the existing value's text form keeps the existing
// YAML value (a number shown and sent back stays that number); so does a list item at the same
// place with the same text. Other list items become texts.
FrontmatterExtra merge_custom_properties(const FrontmatterExtra& existing, const std::vector<DocumentProperty>& incoming);

} // namespace ostrel::documents

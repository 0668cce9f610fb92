#pragma once

// Small builders for the YAML trees of the front matter.

#include <string>

#include "util/yaml/yaml_node.hpp"

namespace ostrel {

// A scalar that means text: written plain where it reads back as the same text, quoted where it
// would read as a number, a boolean or null, and as a literal block when it holds line breaks.
inline yaml::Node yaml_text(std::string text) { return yaml::Node::scalar(std::move(text), yaml::ScalarStyle::SingleQuoted); }

// A mapping key; keys are texts, so a key "5" is written '5'.
inline yaml::Node yaml_key(std::string text) { return yaml_text(std::move(text)); }

} // namespace ostrel

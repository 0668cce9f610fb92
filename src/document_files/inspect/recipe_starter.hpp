#pragma once

// A new recipe file: its slug, its free file name, and its text made from the built-in starter.

#include <string>
#include <string_view>

namespace ostrel {

// The slug of a recipe name: ASCII letters lower-cased and ASCII digits kept; every run of other
// characters (white space, punctuation, every non-ASCII character) becomes one "-", none at the
// start or the end ("My Recipe" → "my-recipe", "Über Test" → "ber-test", "-- Notes!" → "notes").
// Empty when the name holds no ASCII letter or digit.
std::string make_recipe_slug(std::string_view name);

// The built-in starter text with its two placeholders still in it ("__SLUG__", "__NAME__").
std::string_view recipe_starter_text();

// The starter text for a recipe of this file stem and display name: every "__SLUG__" replaced by
// `stem`, then every "__NAME__" by `name`, each in one pass from left to right (text a
// replacement inserted is not searched again, so a name holding "__SLUG__" keeps it). The name
// is written so that the file reads it back exactly as given and nothing of it can become YAML
// of its own: in the `name:` line it stays plain when plain YAML reads it as that very text, and
// is double-quoted with escapes otherwise ("a: b", "x #y", "true", a line break); in comment
// lines every line break or other control character becomes a space. Likewise a stem that YAML
// would read as another type ("true", "42") is quoted in the `id:` line, so the id stays text.
std::string fill_recipe_starter(std::string_view stem, std::string_view name);

// `text` as a YAML scalar that reads back as exactly this text: as it is when plain YAML keeps
// it, else in double quotes with \" \\ and control characters escaped.
std::string yaml_text_scalar(std::string_view text);

} // namespace ostrel

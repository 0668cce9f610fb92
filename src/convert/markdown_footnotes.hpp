#pragma once

// Footnotes in the form every converter writes them: a reference "[^n]" where the note stands,
// and after the text one definition line per note, numbered in order of first reference.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::convert {

// "[^n]: " followed by the note's text; a text without white space is written with its brackets
// escaped ("\[^n\]: text"), and an empty text gives "[^n]: ".
std::string footnote_definition_line(std::size_t number, std::string_view text);

// The definition lines of `texts` (note 1 first), one per line; empty for no notes.
std::string footnote_definition_lines(const std::vector<std::string>& texts);

} // namespace ostrel::convert

#pragma once

// The two tests a playbook text undergoes: its length in characters, and markup.

#include <cstddef>
#include <string_view>

namespace ostrel::playbook {

// Unicode scalar values (a byte that is not UTF-8 counts as one).
std::size_t character_count(std::string_view text);

// True when a "<" is directly followed by a letter (ASCII or Unicode Alphabetic), "/", "!" or
// "?": tags, closing tags, comments and processing instructions. "< 5", "<3" and "<%" are no markup.
bool holds_markup(std::string_view text);

} // namespace ostrel::playbook

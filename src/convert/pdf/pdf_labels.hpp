#pragma once

// Whether a line of PDF text begins a list item, a numbered or labelled clause or a bullet: such a
// line is never joined onto the line before it, even when the geometry says it was only wrapped.

#include <string_view>

namespace ostrel::convert {

// The line begins with a bullet, a structural keyword ("art.", "section", "załącznik" ...) followed
// by a number or a capital, a number label, or a plain number or Roman numeral followed by a capital.
bool starts_numbered_item(std::string_view text);

// One white-space-free token that reads as a number or letter label: 1., 1.2, 3.1.4, (a), b), iv.,
// IX: are labels; 12, 2024, IV and 1234.5 are not.
bool is_numbering_label(std::string_view token);

} // namespace ostrel::convert

#pragma once

// The Unicode character classes the PDF layout tests, over ICU's properties.

#include <string>
#include <string_view>

namespace ostrel::convert::pdf_chars {

bool is_alphabetic(char32_t c);
bool is_numeric(char32_t c); // general category Nd, Nl or No
bool is_lowercase(char32_t c);
bool is_uppercase(char32_t c);

// The text's code points (invalid UTF-8 as U+FFFD).
std::u32string code_points(std::string_view text);
// The same into `out`, whose buffer is reused.
void code_points(std::string_view text, std::u32string& out);

// The full Unicode lower case of the text.
std::u32string to_lower(std::u32string_view text);

} // namespace ostrel::convert::pdf_chars

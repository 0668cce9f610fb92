#pragma once

// The Markdown code fence a model sometimes wraps an answer in, although it was asked for the
// bare text.

#include <string>
#include <string_view>

namespace ostrel {

// The text without white space at either end. When that begins with three backticks, the first
// line (the fence and any language tag after it) is dropped, all of the text when it has no line
// feed; then three backticks at the end are dropped when present, and white space is trimmed
// from both ends again. A fence in the middle of the text stays. White space is the Unicode
// White_Space set of util/white_space.hpp. Never fails.
std::string strip_code_fence(std::string_view text);

} // namespace ostrel

#pragma once

#include <string>
#include <string_view>

namespace ostrel {

// `text` in double quotes with quotes, backslashes and control characters escaped, so that a
// value read from the database shows exactly what it holds in a log line.
std::string quoted_text(std::string_view text);

} // namespace ostrel

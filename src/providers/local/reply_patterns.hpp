#pragma once

// The three patterns of the reply reader, compiled once on first use (a thread-safe static) and
// read-only afterwards. "(?s)" lets "." match line feeds; RE2 keeps every search linear.

#include <re2/re2.h>

namespace ostrel::providers {

struct ReplyPatterns {
    // A complete think block; group 1 its inside, the shortest match.
    RE2 think_block{"(?s)<think>(.*?)</think>"};
    // A comma before a closing brace or bracket.
    RE2 trailing_comma{",\\s*([}\\]])"};
    // A backslash before a character JSON does not allow to be escaped.
    RE2 bad_escape{"\\\\([^\"\\\\/bfnrtu])"};
};

const ReplyPatterns& reply_patterns();

} // namespace ostrel::providers

#pragma once

// The six regular expressions of the recipe SQL checks, compiled once at first use (a thread-safe
// one-time initialisation) and then shared: ICU's compiled patterns are immutable and may be used
// from any thread, each search making a matcher of its own.
//
// They are written below as the checks define them and carry the Unicode meaning of their
// classes: `\w` a word character (letters, marks, decimal digits, connector punctuation, the two
// joiners), `\s` a character with the Unicode White_Space property, `\b` a position between a
// word character and a non-word character (or the text's edge). Matches are leftmost-first and
// do not overlap.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace ostrel {

struct SqlPatterns {
    const icu::RegexPattern* write_keyword = nullptr; // WRITE_KEYWORD_PATTERN
    const icu::RegexPattern* schema_table = nullptr;  // SCHEMA_TABLE_PATTERN
    const icu::RegexPattern* cte_first = nullptr;     // CTE_FIRST_PATTERN, capture 1 the name
    const icu::RegexPattern* cte_next = nullptr;      // CTE_NEXT_PATTERN, capture 1 the name
    const icu::RegexPattern* table_ref = nullptr;     // TABLE_REF_PATTERN, captures 1 to 3
    const icu::RegexPattern* named_param = nullptr;   // NAMED_PARAM_PATTERN, capture 1 the name
};

// The compiled patterns; the first call compiles them.
const SqlPatterns& sql_patterns();

// One match of a pattern: where it starts and ends in the searched text (UTF-16 offsets) and its
// capture groups (an empty text for a group that took no part).
struct PatternMatch {
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::vector<icu::UnicodeString> groups; // groups[0] is the whole match
};

// Every match of `pattern` in `text`, in text order, or only the first when `first_only`. False
// when the matcher failed (it never does within its budgets for query-sized texts).
bool find_matches(const icu::RegexPattern& pattern, const icu::UnicodeString& text, std::vector<PatternMatch>& out,
                  bool first_only = false);

// The ICU form of a pattern written with Perl's `\w`, `\s` and `\b` (exposed for the tests).
std::string unicode_pattern_text(std::string_view perl_pattern);

} // namespace ostrel

#include "sql_engine/sql_patterns.hpp"

#include <cstdlib>
#include <memory>

#include "util/log.hpp"

namespace ostrel {

namespace {

constexpr std::string_view k_write_keyword_pattern =
    R"(\b(insert|update|delete|drop|alter|create|truncate|replace|grant|revoke|attach|detach)\b)";
constexpr std::string_view k_schema_table_pattern = R"(\b(sqlite_master|sqlite_schema)\b)";
constexpr std::string_view k_cte_first_pattern = R"(\bwith\s+(?:recursive\s+)?(\w+)\s*(?:\([^)]*\))?\s+as\s*\()";
constexpr std::string_view k_cte_next_pattern = R"(\)\s*,\s*(\w+)\s*(?:\([^)]*\))?\s+as\s*\()";
constexpr std::string_view k_table_ref_pattern = R"(\b(from|join)\s+(?:(\w+)\s*\.\s*)?["`\[]?(\w+)["`\]]?)";
constexpr std::string_view k_named_param_pattern = R"(:(\w+))";

// ICU's own `\s` leaves out U+000B and U+0085, and its `\b` skips combining marks, so the three
// classes are spelled out. The word class is the Unicode one (the same set as ICU's `\w`).
constexpr std::string_view k_word = R"([\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control}])";
constexpr std::string_view k_space = R"([\p{White_Space}])";

std::string boundary()
{
    std::string word(k_word);
    return "(?:(?<=" + word + ")(?!" + word + ")|(?<!" + word + ")(?=" + word + "))";
}

const icu::RegexPattern* compile(std::string_view perl_pattern)
{
    std::string text = unicode_pattern_text(perl_pattern);
    UParseError parse_error{};
    UErrorCode status = U_ZERO_ERROR;
    icu::RegexPattern* pattern =
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(text), 0, parse_error, status);
    if (U_FAILURE(status) || pattern == nullptr) {
        // The patterns are fixed texts of this file: a failure here is a programming error.
        log::get("ostrel_lib::ostrels::sql_executor")
            ->critical("SQL pattern {} does not compile: {}", text, u_errorName(status));
        std::abort();
    }
    return pattern;
}

} // namespace

std::string unicode_pattern_text(std::string_view perl_pattern)
{
    // A backtracking matcher would try every split of a run of white space between `\s*` and the
    // `\s+` after the optional column list of a common table expression: quadratic in the run's
    // length when no `as` follows. Written as two alternatives (with a column list, without),
    // the same matches cost one pass over the run each.
    std::string text(perl_pattern);
    constexpr std::string_view column_list = R"(\s*(?:\([^)]*\))?\s+)";
    if (auto found = text.find(column_list); found != std::string::npos)
        text.replace(found, column_list.size(), R"((?:\s*\([^)]*\)\s+|\s+))");

    std::string out;
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c != '\\' || pos + 1 == text.size()) {
            out += c;
            continue;
        }
        char escaped = text[++pos];
        if (escaped == 'w') {
            out += k_word;
        } else if (escaped == 's') {
            out += k_space;
        } else if (escaped == 'b') {
            out += boundary();
        } else {
            out += '\\';
            out += escaped;
        }
    }
    return out;
}

const SqlPatterns& sql_patterns()
{
    // The patterns live for the rest of the process; a function-local static is initialised once,
    // safely against concurrent first calls.
    static const SqlPatterns patterns = [] {
        SqlPatterns compiled;
        compiled.write_keyword = compile(k_write_keyword_pattern);
        compiled.schema_table = compile(k_schema_table_pattern);
        compiled.cte_first = compile(k_cte_first_pattern);
        compiled.cte_next = compile(k_cte_next_pattern);
        compiled.table_ref = compile(k_table_ref_pattern);
        compiled.named_param = compile(k_named_param_pattern);
        return compiled;
    }();
    return patterns;
}

bool find_matches(const icu::RegexPattern& pattern, const icu::UnicodeString& text, std::vector<PatternMatch>& out,
                  bool first_only)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    if (U_FAILURE(status))
        return false;
    const std::int32_t groups = matcher->groupCount();
    while (matcher->find(status)) {
        PatternMatch match;
        match.start = matcher->start(status);
        match.end = matcher->end(status);
        for (std::int32_t group = 0; group <= groups; ++group)
            match.groups.push_back(matcher->group(group, status));
        if (U_FAILURE(status))
            return false;
        out.push_back(std::move(match));
        if (first_only)
            break;
    }
    if (U_FAILURE(status))
        log::get("ostrel_lib::ostrels::sql_executor")->warn("SQL pattern search failed: {}", u_errorName(status));
    return U_SUCCESS(status);
}

} // namespace ostrel

/*
 * Decides from the query text alone whether it may go further. check_sql_statement lower-cases the
 * text, tests how it begins, searches it for write keywords and schema tables, then collects the
 * names defined by `with` and the tables read, and compares them. The table pattern finds just the
 * first table after `from`; read_from_comma_list walks on from the end of that match. Every
 * comparison relies on the lower-casing done first.
 */
#include "sql_engine/sql_statement_check.hpp"

#include <algorithm>
#include <vector>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "sql_engine/sql_patterns.hpp"

namespace ostrel {

namespace {

using icu::UnicodeString;

// Words that can directly follow a table and are not taken as its alias. They must be lower case,
// since they are compared with the lowered text.
constexpr std::array<std::string_view, 16> k_stop_words = {
    "on",    "join",  "left",  "where", "inner",  "right",  "cross",   "group",
    "order", "limit", "union", "except", "having", "window", "natural", "intersect"};

std::string to_utf8(const UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

SqlEngineError search_failed()
{
    // A search that fails refuses the query, so a text that was not fully searched does not count
    // as passed.
    return SqlEngineError::database_error("the query text could not be checked");
}

bool is_ascii_word_unit(char16_t unit)
{
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9') ||
           unit == u'_';
}

// A reading position in the lower-cased text, for the comma list after `from`.
class Cursor {
public:
    Cursor(const UnicodeString& text, std::int32_t pos) : m_text(text), m_pos(pos) {}

    bool at_end() const { return m_pos >= m_text.length(); }
    // Valid only before the end of the text; callers test at_end() first.
    char16_t peek() const { return m_text.charAt(m_pos); }
    void advance(std::int32_t units) { m_pos += units; }

    void skip_white_space()
    {
        while (!at_end()) {
            UChar32 c = m_text.char32At(m_pos);
            // This is the same White_Space property that the patterns use for `\s`, so both ways
            // of reading agree on where a gap ends.
            if (!u_isUWhiteSpace(c))
                break;
            m_pos += U16_LENGTH(c);
        }
    }

    // The run of units at the position for which `accept` holds, without moving.
    template <class Accept>
    UnicodeString peek_run(Accept accept) const
    {
        std::int32_t end = m_pos;
        while (end < m_text.length() && accept(m_text.charAt(end)))
            ++end;
        return UnicodeString(m_text, m_pos, end - m_pos);
    }

private:
    // Held by reference, so the text must outlive the cursor. The position counts UTF-16 units, as
    // PatternMatch::end does.
    const UnicodeString& m_text;
    std::int32_t m_pos;
};

bool is_stop_word(const UnicodeString& word)
{
    std::string text = to_utf8(word);
    return std::find(k_stop_words.begin(), k_stop_words.end(), text) != k_stop_words.end();
}

// The further tables of "from a x, b y, c": read after the match of the first one.
void read_from_comma_list(const UnicodeString& text, std::int32_t after_match, std::vector<std::string>& tables)
{
    // In "from tags t, chunks as c, main.document_index where" the match ends after "tags". The
    // first round skips "t" and adds chunks, the second skips "as c" and adds document_index, and
    // the third meets "where", finds no comma and returns.
    Cursor rest(text, after_match);
    while (true) {
        // An alias, "as" with an alias, or a stop word that ends the table's part.
        rest.skip_white_space();
        if (!rest.at_end()) {
            UnicodeString word = rest.peek_run(is_ascii_word_unit);
            if (word.isEmpty()) {
                // Nothing to skip.
            } else if (word == UNICODE_STRING_SIMPLE("as")) {
                rest.advance(word.length());
                rest.skip_white_space();
                rest.advance(rest.peek_run(is_ascii_word_unit).length());
                rest.skip_white_space();
            } else if (is_stop_word(word)) {
                // The list ends at the comma test below, which finds the stop word.
            } else {
                rest.advance(word.length());
                rest.skip_white_space();
            }
        }
        if (rest.at_end() || rest.peek() != u',')
            return;
        rest.advance(1);
        rest.skip_white_space();
        rest.advance(rest.peek_run([](char16_t unit) { return unit == u'"' || unit == u'[' || unit == u'`'; }).length());
        if (rest.at_end())
            return;
        UnicodeString name = rest.peek_run([](char16_t unit) { return is_ascii_word_unit(unit) || unit == u'.'; });
        // Something other than a name, such as the parenthesis of a subquery, ends the list. A
        // `from` inside that subquery is a match of its own in the caller's search.
        if (name.isEmpty())
            return;
        rest.advance(name.length());
        std::int32_t last_point = name.lastIndexOf(u'.');
        // For "main.tags" the last point is at 4, so the name is read from 5: "tags".
        tables.push_back(to_utf8(last_point < 0 ? name : UnicodeString(name, last_point + 1)));
    }
}

bool starts_with_select_or_with(const UnicodeString& lowered)
{
    std::int32_t start = 0;
    std::int32_t end = lowered.length();
    while (start < end && u_isUWhiteSpace(lowered.char32At(start)))
        start += U16_LENGTH(lowered.char32At(start));
    while (end > start) {
        UChar32 last = lowered.char32At(end - 1);
        if (!u_isUWhiteSpace(last))
            break;
        end -= U16_LENGTH(last);
    }
    // White space alone leaves this empty; it then starts with neither word and the query is
    // refused as NotSelect.
    UnicodeString trimmed(lowered, start, end - start);
    return trimmed.startsWith(UNICODE_STRING_SIMPLE("select")) || trimmed.startsWith(UNICODE_STRING_SIMPLE("with"));
}

} // namespace

SqlResult<CheckedStatement> check_sql_statement(std::string_view sql)
{
    const SqlPatterns& patterns = sql_patterns();
    UnicodeString lowered = UnicodeString::fromUTF8(icu::StringPiece(sql.data(), static_cast<int32_t>(sql.size())));
    // The root locale keeps the mapping independent of the machine's language: under Turkish rules
    // the "I" of "INSERT" would become a dotless letter and the keyword pattern would miss it.
    lowered.toLower(icu::Locale::getRoot());

    if (!starts_with_select_or_with(lowered))
        return tl::unexpected(SqlEngineError::not_select());

    std::vector<PatternMatch> matches;
    if (!find_matches(*patterns.write_keyword, lowered, matches, true))
        return tl::unexpected(search_failed());
    if (!matches.empty())
        return tl::unexpected(SqlEngineError::forbidden_keyword(to_utf8(matches.front().groups[1])));

    // find_matches only appends. `matches` is still empty here because a keyword found above has
    // already returned.
    if (!find_matches(*patterns.schema_table, lowered, matches, true))
        return tl::unexpected(search_failed());
    if (!matches.empty())
        return tl::unexpected(SqlEngineError::table_not_allowed(to_utf8(matches.front().groups[1])));

    std::vector<std::string> cte_names;
    // "with a as (select 1), b as (select 2)" gives "a" by the first pattern and "b" by the
    // second, which starts at the closing parenthesis before the comma.
    for (const icu::RegexPattern* pattern : {patterns.cte_first, patterns.cte_next}) {
        matches.clear();
        if (!find_matches(*pattern, lowered, matches))
            return tl::unexpected(search_failed());
        for (const PatternMatch& match : matches)
            cte_names.push_back(to_utf8(match.groups[1]));
    }

    std::vector<std::string> tables;
    matches.clear();
    if (!find_matches(*patterns.table_ref, lowered, matches))
        return tl::unexpected(search_failed());
    for (const PatternMatch& match : matches) {
        // A schema prefix (group 2) plays no part: "main.tags" is the table tags.
        tables.push_back(to_utf8(match.groups[3]));
        // A comma list is read only after `from`. A table may be collected twice, which does no
        // harm, as the list serves only for the test below.
        if (match.groups[1] == UNICODE_STRING_SIMPLE("from"))
            read_from_comma_list(lowered, match.end, tables);
    }

    for (const std::string& table : tables) {
        // A name defined by `with` passes before the allowed list is consulted. The first table in
        // neither list is the one reported.
        if (std::find(cte_names.begin(), cte_names.end(), table) != cte_names.end())
            continue;
        if (std::find(ALLOWED_SQL_TABLES.begin(), ALLOWED_SQL_TABLES.end(), table) == ALLOWED_SQL_TABLES.end())
            return tl::unexpected(SqlEngineError::table_not_allowed(table));
    }
    return CheckedStatement{std::move(cte_names)};
}

} // namespace ostrel

#include "placeholders/parser.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>

#include <re2/re2.h>

#include "markdown/markdown.hpp"

namespace ostrel::placeholders {
namespace {

struct Pattern {
    const RE2& regex;
    PlaceholderSyntax syntax;
    std::size_t delimiter_width; // bytes of the opening (and of the closing) delimiter
};

// Function-local statics: compiled at first use, once, even when several threads need them
// first at the same moment.
const Pattern& handlebars_pattern()
{
    static const RE2 regex(R"(\{\{(\p{Lu}[\p{Lu}0-9_]*)(?::([a-z]+))?\}\})");
    static const Pattern pattern{regex, PlaceholderSyntax::Handlebars, 2};
    return pattern;
}

const Pattern& bracket_pattern()
{
    static const RE2 regex(R"(\[(\p{Lu}[\p{Lu}0-9_]*)(?::([a-z]+))?\])");
    static const Pattern pattern{regex, PlaceholderSyntax::Bracket, 1};
    return pattern;
}

// Calls visit(start, end) for each non-overlapping leftmost match, left to right; stops early
// when visit returns false. Only the whole match is asked for: the name and the suffix are read
// from it afterwards, which spares the regex engine the work of locating the groups.
template <class Visit>
void for_each_match(const Pattern& pattern, std::string_view text, Visit&& visit)
{
    std::size_t pos = 0;
    re2::StringPiece found;
    while (pos < text.size() &&
           pattern.regex.Match(re2::StringPiece(text.data(), text.size()), pos, text.size(), RE2::UNANCHORED, &found, 1)) {
        const auto start = static_cast<std::size_t>(found.data() - text.data());
        const std::size_t end = start + found.size();
        if (!visit(start, end))
            return;
        pos = end; // a match is never empty
    }
}

// The code ranges sorted by start with overlapping ones merged, so that a match needs testing
// against one range at most. (An empty range still overlaps a match around it, as in the
// pairwise test, so it is kept.)
std::vector<CodeRange> merged_ranges(std::vector<CodeRange> ranges)
{
    const auto by_start = [](const CodeRange& a, const CodeRange& b) { return a.start < b.start; };
    if (!std::is_sorted(ranges.begin(), ranges.end(), by_start))
        std::stable_sort(ranges.begin(), ranges.end(), by_start);
    std::vector<CodeRange> merged;
    merged.reserve(ranges.size());
    for (const CodeRange& range : ranges) {
        if (!merged.empty() && range.start < merged.back().end)
            merged.back().end = std::max(merged.back().end, range.end);
        else
            merged.push_back(range);
    }
    return merged;
}

// Tests matches given by ascending start against the merged code ranges in one sweep: a match
// [ms, me) overlaps a range [cs, ce) when cs < me and ms < ce. Every test gives the answer of
// testing the match against all ranges.
class CodeSweep {
public:
    explicit CodeSweep(const std::vector<CodeRange>& ranges) : m_ranges(ranges) {}

    bool overlaps(std::size_t match_start, std::size_t match_end)
    {
        // Ranges that end before this match end before every later match too.
        while (m_next < m_ranges.size() && m_ranges[m_next].end <= match_start)
            ++m_next;
        return m_next < m_ranges.size() && m_ranges[m_next].start < match_end;
    }

private:
    const std::vector<CodeRange>& m_ranges;
    std::size_t m_next = 0;
};

// The matches of one pattern outside code, one after another, found as they are asked for: the
// scan keeps no list of every match.
class MatchCursor {
public:
    MatchCursor(const Pattern& pattern, std::string_view text, const std::vector<CodeRange>& code)
        : m_pattern(pattern), m_text(text), m_sweep(code)
    {
        advance();
    }

    bool done() const { return m_done; }
    std::size_t start() const { return m_start; }
    std::size_t end() const { return m_end; }
    const Pattern& pattern() const { return m_pattern; }

    // Moves to the next match outside code.
    void advance()
    {
        re2::StringPiece found;
        const re2::StringPiece whole(m_text.data(), m_text.size());
        while (m_pos < m_text.size() &&
               m_pattern.regex.Match(whole, m_pos, m_text.size(), RE2::UNANCHORED, &found, 1)) {
            m_start = static_cast<std::size_t>(found.data() - m_text.data());
            m_end = m_start + found.size();
            m_pos = m_end; // a match is never empty
            if (!m_sweep.overlaps(m_start, m_end))
                return;
        }
        m_done = true;
    }

private:
    const Pattern& m_pattern;
    std::string_view m_text;
    CodeSweep m_sweep;
    std::size_t m_pos = 0;
    std::size_t m_start = 0;
    std::size_t m_end = 0;
    bool m_done = false;
};

struct DeclaredType {
    PlaceholderType type = PlaceholderType::Text;
    bool is_explicit = false;
};

// The type a suffix declares; text and not explicit for any other suffix ("text", "currency").
DeclaredType declared_type(std::string_view suffix)
{
    if (suffix == "date")
        return {PlaceholderType::Date, true};
    if (suffix == "money")
        return {PlaceholderType::Money, true};
    if (suffix == "number")
        return {PlaceholderType::Number, true};
    if (suffix == "choice")
        return {PlaceholderType::Choice, true};
    return {};
}

// Code needs a backtick (a code span or a fence), a tilde fence, or an indentation of four
// columns (a tab or four spaces, inside a list or a quote as well): a text with none of these has
// no code, and is not parsed. The Markdown tree of a hostile text of a million brackets takes
// hundreds of bytes for each of its bytes.
bool may_hold_code(std::string_view text)
{
    return text.find_first_of("`~\t") != std::string_view::npos || text.find("    ") != std::string_view::npos;
}

} // namespace

std::vector<CodeRange> code_ranges(std::string_view text)
{
    std::vector<CodeRange> ranges;
    if (!may_hold_code(text))
        return ranges;
    const markdown::Document document = markdown::parse(text);
    for (const markdown::Node& node : document.nodes())
        if (node.kind == markdown::NodeKind::CodeBlock || node.kind == markdown::NodeKind::Code)
            ranges.push_back({node.start, node.end});
    return ranges;
}

std::vector<Placeholder> scan_placeholders(std::string_view text)
{
    const std::vector<CodeRange> code = merged_ranges(code_ranges(text));
    // The two syntaxes' matches taken in order of their start, which two never share (the
    // syntaxes begin with different characters).
    MatchCursor handlebars(handlebars_pattern(), text, code);
    MatchCursor bracket(bracket_pattern(), text, code);

    std::vector<Placeholder> placeholders;
    std::unordered_map<std::string_view, std::size_t> index_of_name;
    while (!handlebars.done() || !bracket.done()) {
        MatchCursor& next = bracket.done() || (!handlebars.done() && handlebars.start() < bracket.start()) ? handlebars : bracket;
        const std::size_t start = next.start();
        const std::size_t end = next.end();
        const std::size_t width = next.pattern().delimiter_width;
        const PlaceholderSyntax syntax = next.pattern().syntax;
        next.advance();
        const std::string_view inner = text.substr(start + width, end - start - 2 * width);
        const std::size_t colon = inner.find(':');
        const std::string_view name = inner.substr(0, colon);
        const DeclaredType declared =
            colon == std::string_view::npos ? DeclaredType{} : declared_type(inner.substr(colon + 1));
        const PlaceholderOccurrence occurrence{syntax, start, end};
        const auto [found, inserted] = index_of_name.try_emplace(name, placeholders.size());
        if (inserted) {
            placeholders.push_back({std::string(name), declared.type, {occurrence}});
            continue;
        }
        Placeholder& placeholder = placeholders[found->second];
        if (placeholder.placeholder_type == PlaceholderType::Text && declared.is_explicit)
            placeholder.placeholder_type = declared.type;
        placeholder.occurrences.push_back(occurrence);
    }
    return placeholders;
}

bool contains_placeholders(std::string_view text)
{
    const re2::StringPiece whole(text.data(), text.size());
    if (!RE2::PartialMatch(whole, handlebars_pattern().regex) && !RE2::PartialMatch(whole, bracket_pattern().regex))
        return false;
    const std::vector<CodeRange> code = merged_ranges(code_ranges(text));
    if (code.empty())
        return true;
    for (const Pattern* pattern : {&handlebars_pattern(), &bracket_pattern()}) {
        bool found = false;
        CodeSweep sweep(code);
        for_each_match(*pattern, text, [&](std::size_t start, std::size_t end) {
            found = !sweep.overlaps(start, end);
            return !found;
        });
        if (found)
            return true;
    }
    return false;
}

} // namespace ostrel::placeholders

#include "placeholders/parser.hpp"

#include <algorithm>
#include <iterator>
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

struct MatchRecord {
    std::size_t start = 0;
    std::size_t end = 0;
    const Pattern* pattern = nullptr;
};

std::vector<MatchRecord> matches_outside_code(const Pattern& pattern, std::string_view text,
                                              const std::vector<CodeRange>& code)
{
    std::vector<MatchRecord> records;
    CodeSweep sweep(code);
    for_each_match(pattern, text, [&](std::size_t start, std::size_t end) {
        if (!sweep.overlaps(start, end))
            records.push_back({start, end, &pattern});
        return true;
    });
    return records;
}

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

} // namespace

std::vector<CodeRange> code_ranges(std::string_view text)
{
    std::vector<CodeRange> ranges;
    const markdown::Document document = markdown::parse(text);
    for (const markdown::Node& node : document.nodes())
        if (node.kind == markdown::NodeKind::CodeBlock || node.kind == markdown::NodeKind::Code)
            ranges.push_back({node.start, node.end});
    return ranges;
}

std::vector<Placeholder> scan_placeholders(std::string_view text)
{
    const std::vector<CodeRange> code = merged_ranges(code_ranges(text));
    const std::vector<MatchRecord> handlebars = matches_outside_code(handlebars_pattern(), text, code);
    const std::vector<MatchRecord> bracket = matches_outside_code(bracket_pattern(), text, code);
    // Both lists ascend by start and never share one (the syntaxes begin with different
    // characters), so merging them is the stable sort of their union.
    std::vector<MatchRecord> records;
    records.reserve(handlebars.size() + bracket.size());
    std::merge(handlebars.begin(), handlebars.end(), bracket.begin(), bracket.end(), std::back_inserter(records),
               [](const MatchRecord& a, const MatchRecord& b) { return a.start < b.start; });

    std::vector<Placeholder> placeholders;
    std::unordered_map<std::string_view, std::size_t> index_of_name;
    for (const MatchRecord& record : records) {
        const std::size_t width = record.pattern->delimiter_width;
        const std::string_view inner = text.substr(record.start + width, record.end - record.start - 2 * width);
        const std::size_t colon = inner.find(':');
        const std::string_view name = inner.substr(0, colon);
        const DeclaredType declared =
            colon == std::string_view::npos ? DeclaredType{} : declared_type(inner.substr(colon + 1));
        const PlaceholderOccurrence occurrence{record.pattern->syntax, record.start, record.end};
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

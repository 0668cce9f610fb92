// find_pattern_matches and the functions that consume its ranges.

#include <cstring>

#include "chat_tools/approximate_match.hpp"
#include "chat_tools/log_targets.hpp"
#include "chat_tools/text_match.hpp"
#include "util/log.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::chat_tools {

namespace {

// The text with every maximal run of white space replaced by one space, and for each byte of it
// (plus its end) the position in the text it came from: a run's space maps to the run's first
// white-space character.
struct CollapsedText {
    std::string text;
    // One entry longer than `text`. For "a", space, tab, space, "b" the text is "a b" and the
    // entries are 0, 1, 4, 5.
    std::vector<std::size_t> source;
};

CollapsedText collapse_white_space(std::string_view text)
{
    CollapsedText collapsed;
    collapsed.text.reserve(text.size());
    collapsed.source.reserve(text.size() + 1);
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t space = white_space_length_at(text, position);
        if (space > 0) {
            collapsed.text.push_back(' ');
            collapsed.source.push_back(position);
            while (space > 0) {
                position += space;
                space = white_space_length_at(text, position);
            }
            continue;
        }
        // The floor of one keeps the loop advancing even if the decoded length is zero.
        const std::size_t length = std::max<std::size_t>(1, utf8::decode_at(text, position).length);
        for (std::size_t byte = 0; byte < length; ++byte) {
            collapsed.text.push_back(text[position + byte]);
            collapsed.source.push_back(position + byte);
        }
        position += length;
    }
    // A match that ends at the end of the collapsed text looks up this extra entry; without it the
    // lookup would run past the vector.
    collapsed.source.push_back(text.size());
    return collapsed;
}

// The pattern split at white space, empty pieces dropped, joined with one space.
std::string join_words(std::string_view pattern)
{
    // Leading and trailing white space disappears, so a pattern of white space alone gives an
    // empty string, which search_steps takes as a reason to skip the collapsed search.
    std::string joined;
    std::size_t position = 0;
    while (position < pattern.size()) {
        const std::size_t space = white_space_length_at(pattern, position);
        if (space > 0) {
            position += space;
            continue;
        }
        std::size_t end = position;
        while (end < pattern.size() && white_space_length_at(pattern, end) == 0)
            end += std::max<std::size_t>(1, utf8::decode_at(pattern, end).length);
        if (!joined.empty())
            joined.push_back(' ');
        joined.append(pattern.substr(position, end - position));
        position = end;
    }
    return joined;
}

// The matches in the searched text (the lowered copy, or the text itself).
std::vector<TextRange> search_steps(std::string_view text, std::string_view pattern, MatchAll match_all)
{
    // Three searches from strict to loose, each tried only when the one before found nothing, so a
    // looser match never joins or replaces an exact one.
    if (auto exact = find_exact_matches(text, pattern, match_all); !exact.empty())
        return exact;

    const std::string words = join_words(pattern);
    if (!words.empty()) {
        const CollapsedText collapsed = collapse_white_space(text);
        auto found = find_exact_matches(collapsed.text, words, match_all);
        if (!found.empty()) {
            // The exclusive end maps to the source of the byte after the match, so white space
            // following the match stays outside. Searching "foo bar" in "foo", four white-space
            // bytes, "bar baz" matches 0 to 7 in the collapsed text and becomes 0 to 10 in the
            // source.
            for (auto& range : found)
                range = {collapsed.source[range.start], collapsed.source[range.end]};
            return found;
        }
    }

    const CharText pattern_chars = CharText::decode(pattern);
    // The approximate search is skipped for patterns over the limit, which then count as not
    // found.
    if (pattern_chars.chars.size() > kMaxApproximatePatternChars)
        return {};
    const CharText text_chars = CharText::decode(text);
    const auto window = first_close_window(text_chars.chars, pattern_chars.chars, DistanceEngine::Fast);
    if (!window)
        return {};
    // This step yields at most one range, even under MatchAll::Yes. The window spans as many
    // characters as the pattern, and the offsets turn character indexes back into byte positions.
    return {TextRange{text_chars.offsets[*window], text_chars.offsets[*window + pattern_chars.chars.size()]}};
}

} // namespace

std::vector<TextRange> find_exact_matches(std::string_view text, std::string_view pattern, MatchAll match_all)
{
    std::vector<TextRange> ranges;
    // memmem finds an empty pattern at once and `position` would then never advance, so the loop
    // under MatchAll::Yes would not end.
    if (pattern.empty())
        return ranges;
    std::size_t position = 0;
    while (position + pattern.size() <= text.size()) {
        // glibc's memmem is the two-way algorithm: linear in the text.
        const void* hit = ::memmem(text.data() + position, text.size() - position, pattern.data(), pattern.size());
        if (!hit)
            break;
        const auto start = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        ranges.push_back({start, start + pattern.size()});
        if (match_all == MatchAll::No)
            break;
        // Continuing after the match keeps the ranges ascending and disjoint, as
        // replace_at_positions needs: "aa" in "aaa" gives only 0 to 2.
        position = start + pattern.size();
    }
    return ranges;
}

std::vector<TextRange> find_pattern_matches(std::string_view text, std::string_view pattern, MatchAll match_all,
                                            CaseSensitive case_sensitive)
{
    if (pattern.empty())
        return {};
    if (case_sensitive == CaseSensitive::Yes)
        return search_steps(text, pattern, match_all);
    // Lowercasing can change how many bytes a character takes, so ranges found in the lowered copy
    // are mapped back before they are returned.
    const LoweredText lowered(text);
    auto ranges = search_steps(lowered.text(), unicode_lowercase_keeping_bytes(pattern), match_all);
    for (auto& range : ranges)
        range = lowered.source_range(range);
    return ranges;
}

// Ignores case throughout and returns the closest stretch of the original text along with its
// similarity, leaving it to the caller to judge whether that is close enough.
std::optional<NearestMatch> find_nearest_match(std::string_view text, std::string_view pattern)
{
    if (text.empty() || pattern.empty())
        return std::nullopt;
    const CharText pattern_chars = CharText::decode(unicode_lowercase_keeping_bytes(pattern));
    if (pattern_chars.chars.size() > kMaxApproximatePatternChars)
        return std::nullopt;
    const LoweredText lowered(text);
    const CharText text_chars = CharText::decode(lowered.text());
    const auto best = nearest_window(text_chars.chars, pattern_chars.chars, DistanceEngine::Fast);
    if (!best)
        return std::nullopt;
    const TextRange window{text_chars.offsets[best->start], text_chars.offsets[best->start + pattern_chars.chars.size()]};
    // Positions go back in two steps: from character index to byte in the lowered copy, then to
    // byte in the original, so the excerpt keeps its own capitals.
    const TextRange source = lowered.source_range(window);
    return NearestMatch{similarity(best->distance, pattern_chars.chars.size()),
                        std::string(text.substr(source.start, source.end - source.start))};
}

std::string matched_substring(std::string_view text, TextRange range, std::string_view pattern)
{
    // A range that is reversed, runs past the end or cuts through a character gives the pattern
    // instead. The bounds are tested before the character boundaries are looked up.
    if (range.start <= range.end && range.end <= text.size() && utf8::is_char_boundary(text, range.start) &&
        utf8::is_char_boundary(text, range.end))
        return std::string(text.substr(range.start, range.end - range.start));
    return std::string(pattern);
}

std::pair<std::string, std::size_t> replace_at_positions(std::string_view text, const std::vector<TextRange>& ranges,
                                                         std::string_view replacement)
{
    std::string out;
    out.reserve(text.size());
    std::size_t last_end = 0;
    std::size_t count = 0;
    for (const auto& range : ranges) {
        // Ranges must come in ascending order; one that starts before the last accepted end is
        // skipped and not counted. With "abcdef", the ranges 1-3, 2-4, 4-5 and the replacement
        // "X", the second is dropped and the result is "aXdXf" with a count of 2.
        if (range.start < last_end || range.end < range.start || range.end > text.size()) {
            log::get(std::string(kTextMatchLogTarget))
                ->warn("[replace_at_positions] Skipping overlapping match ({}, {}), last_end={}", range.start, range.end,
                       last_end);
            continue;
        }
        // Copying from the untouched text keeps later positions valid whatever the length of the
        // replacement.
        out.append(text.substr(last_end, range.start - last_end));
        out.append(replacement);
        last_end = range.end;
        ++count;
    }
    out.append(text.substr(last_end));
    return {std::move(out), count};
}

} // namespace ostrel::chat_tools

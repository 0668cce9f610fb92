#include "search/body_search.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "filesystem/frontmatter_block.hpp"
#include "search/caseless_find.hpp"
#include "search/line_feed_count.hpp"

namespace ostrel::search {

namespace {

// The hits given so far to a sink, up to the limit.
class HitCount {
public:
    HitCount(LineHitSink& sink, std::uint64_t limit) : m_sink(sink), m_limit(limit) {}

    bool full() const { return m_given >= m_limit; }
    std::uint64_t given() const { return m_given; }

    void give(std::size_t line_idx, std::string_view line, std::string_view before, std::string_view after)
    {
        m_sink.take(LineHit{line_idx + 1, line, before, after});
        ++m_given;
    }

private:
    LineHitSink& m_sink;
    std::uint64_t m_limit;
    std::uint64_t m_given = 0;
};

// Keeps the hits as WorkspaceSearchHit records, their texts copied.
class HitListSink final : public LineHitSink {
public:
    explicit HitListSink(std::vector<WorkspaceSearchHit>& hits) : m_hits(hits) {}

    void take(const LineHit& found) override
    {
        WorkspaceSearchHit hit;
        hit.line_number = found.line_number;
        hit.line_content = std::string(found.line);
        hit.context_before = std::string(found.before);
        hit.context_after = std::string(found.after);
        m_hits.push_back(std::move(hit));
    }

private:
    std::vector<WorkspaceSearchHit>& m_hits;
};

// Lines split at LF, a CR before the LF dropped; a final LF makes no empty last line.
std::vector<std::string_view> split_lines(std::string_view body)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? body.size() : end + 1;
        if (end == std::string_view::npos)
            end = body.size();
        std::string_view line = body.substr(start, end - start);
        if (next != end && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = next;
    }
    return lines;
}

// The search as the rule states it: all lines collected, each tested on its own. For the queries
// the faster forms below cannot take (empty, or holding a line end).
void search_each_line(std::string_view body, const LineMatcher& matcher, HitCount& hits)
{
    const std::vector<std::string_view> lines = split_lines(body);
    for (std::size_t line_idx = 0; line_idx < lines.size(); ++line_idx) {
        if (hits.full())
            return;
        if (!matcher.matches(lines[line_idx]))
            continue;
        hits.give(line_idx, lines[line_idx], line_idx > 0 ? lines[line_idx - 1] : std::string_view(),
                  line_idx + 1 < lines.size() ? lines[line_idx + 1] : std::string_view());
    }
}

// One line of a text: [start, end) without its terminator, and where the next line starts (the
// text's length when there is none: a final LF makes no empty last line).
struct LineSpan {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t next = 0;
};

LineSpan line_at(std::string_view text, std::size_t start)
{
    const std::size_t newline = text.find('\n', start);
    if (newline == std::string_view::npos)
        return {start, text.size(), text.size()};
    const std::size_t end = newline > start && text[newline - 1] == '\r' ? newline - 1 : newline;
    return {start, end, newline + 1};
}

// Walks the lines of a text forward, one at a time, keeping the line before.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : m_text(text), m_line(line_at(text, 0)) {}

    // Moves forward to the line that holds `offset` (the last line for an offset past it). The
    // lines passed over are counted 16 bytes at a time, not found one by one: between the hits
    // of a rare word lie thousands of lines. Only the line reached and the one before it are
    // looked for, backwards from `offset`.
    void advance_to(std::size_t offset)
    {
        if (m_line.next > offset || m_line.next >= m_text.size())
            return;
        offset = std::min(offset, m_text.size() - 1);
        const std::size_t from = m_line.next; // where the next line starts
        const std::size_t passed = count_line_feeds(m_text.substr(from, offset - from));
        if (passed == 0) {
            next(); // the very next line
            return;
        }
        const std::size_t start = last_line_feed(from, offset) + 1;
        const std::size_t previous_start = passed == 1 ? from : last_line_feed(from, start - 1) + 1;
        m_previous = line_at(m_text, previous_start);
        m_line = line_at(m_text, start);
        m_following_known = false;
        m_index += passed + 1;
    }

    void next()
    {
        m_previous = m_line;
        m_line = m_following_known ? m_following : line_at(m_text, m_line.next);
        m_following_known = false;
        ++m_index;
    }

    const LineSpan& line() const { return m_line; }
    bool is_last() const { return m_line.next >= m_text.size(); }
    std::size_t index() const { return m_index; }
    std::string_view text() const { return m_text.substr(m_line.start, m_line.end - m_line.start); }
    std::string_view before() const
    {
        return m_index > 0 ? m_text.substr(m_previous.start, m_previous.end - m_previous.start) : std::string_view();
    }
    std::string_view after() const
    {
        if (is_last())
            return {};
        // Kept for the move to it, which most often comes next.
        m_following = line_at(m_text, m_line.next);
        m_following_known = true;
        return m_text.substr(m_following.start, m_following.end - m_following.start);
    }

private:
    // The offset of the last LF in [from, to), which holds one.
    std::size_t last_line_feed(std::size_t from, std::size_t to) const
    {
        const void* found = ::memrchr(m_text.data() + from, '\n', to - from);
        return static_cast<std::size_t>(static_cast<const char*>(found) - m_text.data());
    }

    std::string_view m_text;
    LineSpan m_line;
    LineSpan m_previous;
    mutable LineSpan m_following; // the line after m_line, when m_following_known
    mutable bool m_following_known = false;
    std::size_t m_index = 0;
};

// The search of a body where the query's ASCII run can be looked for with only ASCII capitals
// lowered (CaselessFinder, no lowered copy): well-formed UTF-8 without a character that
// lower-cases to ASCII (see TextTraits). An occurrence of the run marks the one line that may
// match. For an ASCII query the run is the query, and the line matches; otherwise only that line
// is lower-cased in full and tested. The run holds no line end, so an occurrence lies within one
// line. `first` is where the run first occurs.
void search_by_ascii_run(std::string_view body, const LineMatcher& matcher, std::size_t first, HitCount& hits)
{
    const bool run_is_query = matcher.query_is_ascii();
    thread_local std::string line_buffer;
    CaselessFinder finder(body, matcher.ascii_run());
    LineCursor cursor(body);
    std::optional<std::size_t> found = first;
    while (found && !hits.full()) {
        cursor.advance_to(*found);
        const std::string_view line = cursor.text();
        if (run_is_query ||
            lowercase_text_view(line, line_buffer).find(matcher.query()) != std::string_view::npos)
            hits.give(cursor.index(), line, cursor.before(), cursor.after());
        if (cursor.is_last())
            return;
        const std::size_t next = cursor.line().next;
        cursor.next();
        found = finder.find(next);
    }
}

// The search of well-formed UTF-8 for a query that starts with a character other than ASCII: only
// the lines that hold a place the finder gives (see FoldedStartFinder) can hold the query; such a
// line matches when the place is certain, else it is lower-cased in full and tested. `first` is
// the first place.
void search_by_folded_start(std::string_view body, const LineMatcher& matcher, const FoldedStartFinder& finder,
                            std::size_t first, bool certain, HitCount& hits)
{
    thread_local std::string line_buffer;
    LineCursor cursor(body);
    std::optional<std::size_t> found = first;
    while (found && !hits.full()) {
        cursor.advance_to(*found);
        const std::string_view line = cursor.text();
        if (certain || lowercase_text_view(line, line_buffer).find(matcher.query()) != std::string_view::npos)
            hits.give(cursor.index(), line, cursor.before(), cursor.after());
        if (cursor.is_last())
            return;
        const std::size_t next = cursor.line().next;
        cursor.next();
        found = finder.find(body, next, certain);
    }
}

// The search of any other body: it is lower-cased whole through ICU, searched for the query, and
// only the lines where it occurs are cut out. Lower-casing keeps the line ends and never looks
// across one, so line k of the lowered body is line k of the body lower-cased.
void search_lowered_body(std::string_view body, const LineMatcher& matcher, HitCount& hits)
{
    const std::string_view query = matcher.query();
    thread_local std::string lowered_buffer;
    const std::string_view lowered = lowercase_text_view(body, lowered_buffer);
    // The line being looked at, in both texts.
    LineCursor low(lowered);
    LineCursor original(body);
    for (std::size_t from = 0; !hits.full() && from < lowered.size();) {
        const void* hit = ::memmem(lowered.data() + from, lowered.size() - from, query.data(), query.size());
        if (!hit)
            return;
        const std::size_t found = static_cast<std::size_t>(static_cast<const char*>(hit) - lowered.data());
        while (!low.is_last() && low.line().next <= found) {
            low.next();
            original.next();
        }
        if (found + query.size() > low.line().end) {
            from = found + 1; // reaches into the line's CR: not within the line
            continue;
        }
        hits.give(original.index(), original.text(), original.before(), original.after());
        if (low.is_last())
            return;
        from = low.line().next;
        low.next();
        original.next();
    }
}

// False when `text` surely holds neither U+0130 (C4 B0) nor U+212A (E2 84 AA): a look for their
// first bytes with memchr, much faster than decoding a text of Greek or Chinese letters.
bool may_hold_chars_lowering_to_ascii(std::string_view text)
{
    const auto holds = [&](char lead, std::string_view sequence) {
        for (std::size_t from = 0; from < text.size();) {
            const void* at = std::memchr(text.data() + from, lead, text.size() - from);
            if (!at)
                return false;
            const std::size_t pos = static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
            if (text.substr(pos, sequence.size()) == sequence)
                return true;
            from = pos + 1;
        }
        return false;
    };
    return holds('\xC4', "\xC4\xB0") || holds('\xE2', "\xE2\x84\xAA");
}

} // namespace

std::uint64_t search_body_lines(std::string_view text, bool utf8_only, const LineMatcher& matcher, std::uint64_t limit,
                                LineHitSink& sink)
{
    HitCount hits(sink, limit);
    if (hits.full())
        return 0;
    const BodyView view = body_with_offset(text);
    const std::string_view body = view.body;
    const std::string_view query = matcher.query();
    const bool whole_lines = query.empty() || query.find_first_of("\r\n") != std::string_view::npos;
    // A query that starts with a character other than ASCII: the places where it may start are
    // looked for first, so that a text of Greek or Cyrillic without them is passed over without
    // being lower-cased, and the lines with a certain place need no lower case either.
    const FoldedStartFinder* folded = whole_lines ? nullptr : matcher.folded_start();
    std::optional<std::size_t> folded_first;
    bool folded_certain = false;
    if (folded) {
        folded_first = folded->find(body, 0, folded_certain);
        if (!folded_first)
            return 0;
    }
    // Most texts are ASCII and most hold no hit: the run is looked for before anything else is
    // known of the text, so that such a text is passed over once, and only a text that holds the
    // run or other bytes than ASCII is looked at again.
    std::optional<std::size_t> first;
    if (!folded && !whole_lines && !matcher.ascii_run().empty()) {
        CaselessFinder finder(body, matcher.ascii_run());
        first = finder.find(0);
        // Without the run, only a character that lower-cases to ASCII could still make a hit;
        // whether the text is UTF-8 does not matter then (it would only take hits away).
        if (!first && (!finder.saw_other_bytes() || !may_hold_chars_lowering_to_ascii(body)))
            return 0;
    }
    const TextTraits traits = scan_text(text);
    if (utf8_only && !traits.valid)
        return 0;
    if (whole_lines) {
        search_each_line(body, matcher, hits);
        return hits.given();
    }
    if (traits.ascii && !matcher.query_is_ascii())
        return 0; // an ASCII line lower-cases byte by byte, so it cannot hold other bytes
    if (folded && traits.valid) {
        search_by_folded_start(body, matcher, *folded, *folded_first, folded_certain, hits);
        return hits.given();
    }
    if (traits.valid && !traits.lowers_to_ascii && !matcher.ascii_run().empty()) {
        if (first)
            search_by_ascii_run(body, matcher, *first, hits);
        return hits.given();
    }
    search_lowered_body(body, matcher, hits);
    return hits.given();
}

void search_body_lines(std::string_view text, bool utf8_only, const LineMatcher& matcher, std::uint64_t limit,
                       std::vector<WorkspaceSearchHit>& hits)
{
    if (hits.size() >= limit)
        return;
    HitListSink sink(hits);
    (void)search_body_lines(text, utf8_only, matcher, limit - hits.size(), sink);
}

} // namespace ostrel::search

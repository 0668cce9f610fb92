#include "export/pdf_renderer/long_runs.hpp"

#include <glib.h>

#include <algorithm>

namespace ostrel::pdf {

namespace {

constexpr std::string_view kZeroWidthSpace = "\u200B";

// True when a break between a character and `next` would split what is drawn as one character.
bool clings_to_previous(gunichar next)
{
    switch (g_unichar_type(next)) {
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
    case G_UNICODE_NON_SPACING_MARK:
        return true;
    default:
        break;
    }
    return next == 0x200C || next == 0x200D || (next >= 0xFE00 && next <= 0xFE0F) ||
           (next >= 0xE0100 && next <= 0xE01EF) || (next >= 0x1F3FB && next <= 0x1F3FF);
}

// A character after which a line may break anyway: a space, or a wide (CJK) character.
bool breaks_anyway(gunichar character)
{
    return g_unichar_isspace(character) || character == 0x200B || g_unichar_iswide(character);
}

} // namespace

TextRun break_long_runs(const TextRun& run)
{
    // The byte offsets where an opportunity goes, found in one pass.
    std::vector<std::size_t> insertions;
    std::size_t unbroken = 0;
    gunichar previous = 0;
    const char* const begin = run.text.data();
    const char* const end = begin + run.text.size();
    for (const char* at = begin; at < end; at = g_utf8_next_char(at)) {
        const gunichar character = g_utf8_get_char(at);
        if (breaks_anyway(character)) {
            unbroken = 0;
        } else {
            ++unbroken;
            if (unbroken > kLongRun && previous != 0x200D && !clings_to_previous(character))
                insertions.push_back(static_cast<std::size_t>(at - begin));
        }
        previous = character;
    }
    if (insertions.empty())
        return run;

    TextRun out;
    out.text.reserve(run.text.size() + insertions.size() * kZeroWidthSpace.size());
    std::size_t from = 0;
    for (const std::size_t at : insertions) {
        out.text.append(run.text, from, at - from);
        out.text.append(kZeroWidthSpace);
        from = at;
    }
    out.text.append(run.text, from, std::string::npos);
    // A span starting at an opportunity starts after it; a span ending there ends before it.
    const auto moved = [&](std::size_t offset, bool is_start) {
        const auto before = is_start ? std::upper_bound(insertions.begin(), insertions.end(), offset)
                                     : std::lower_bound(insertions.begin(), insertions.end(), offset);
        return offset + static_cast<std::size_t>(before - insertions.begin()) * kZeroWidthSpace.size();
    };
    out.spans = run.spans;
    for (auto& span : out.spans) {
        span.start = moved(span.start, true);
        span.end = moved(span.end, false);
    }
    return out;
}

std::vector<TextRun> layout_pieces(const TextRun& run)
{
    if (run.text.size() <= kMaxPieceBytes)
        return {run};
    std::vector<TextRun> pieces;
    std::size_t from = 0;
    while (from < run.text.size()) {
        std::size_t to = std::min(run.text.size(), from + kMaxPieceBytes);
        if (to < run.text.size()) {
            // Back to the start of a character, then to a line break or a space in the second half.
            while (to > from && (static_cast<unsigned char>(run.text[to]) & 0xC0) == 0x80)
                --to;
            const std::string_view window(run.text.data() + from + kMaxPieceBytes / 2, to - from - kMaxPieceBytes / 2);
            if (const auto newline = window.rfind('\n'); newline != std::string_view::npos)
                to = from + kMaxPieceBytes / 2 + newline + 1;
            else if (const auto space = window.rfind(' '); space != std::string_view::npos)
                to = from + kMaxPieceBytes / 2 + space + 1;
        }
        // A piece that ends at a line break leaves it out: the next piece starts a line anyway.
        const std::size_t end = to > from && run.text[to - 1] == '\n' ? to - 1 : to;
        TextRun piece{run.text.substr(from, end - from), {}};
        for (const auto& span : run.spans)
            if (span.start < end && span.end > from)
                piece.spans.push_back(Span{span.kind, std::max(span.start, from) - from, std::min(span.end, end) - from,
                                           span.uri});
        pieces.push_back(std::move(piece));
        from = to;
    }
    return pieces;
}

} // namespace ostrel::pdf

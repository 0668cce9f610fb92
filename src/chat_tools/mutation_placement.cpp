/*
 * Turns a changed place into a mutation whose quoted text leads the page back to that place. Each
 * public method starts from the smallest useful quote and lengthens it until first_match_at
 * accepts it, backwards for replacements and insertions after a place, forwards for insertions
 * before one. The offsets are bytes of the text before the change.
 */
#include "chat_tools/mutation_placement.hpp"

#include <string>

#include "util/utf8.hpp"

namespace ostrel::chat_tools {

// The document is lowered once here, because widening may call first_match_at many times.
MutationPlacement::MutationPlacement(std::string_view document) : m_document(document), m_lowered(document) {}

// In "Cat cat" the quote "cat" at 4 passes the exact search but is found at 0 ignoring case, so it
// is refused.
bool MutationPlacement::first_match_at(std::size_t start, std::size_t end) const
{
    const std::string_view quoted = m_document.substr(start, end - start);
    if (m_document.find(quoted) != start)
        return false;
    const std::string lowered_quote = unicode_lowercase_keeping_bytes(quoted);
    const std::size_t found = m_lowered.text().find(lowered_quote);
    if (found == std::string::npos)
        // Lower-casing the quote alone differs from lower-casing it in place (a final sigma):
        // the page then finds no match ignoring case either and falls back to the exact one.
        return true;
    return m_lowered.source_range({found, found + lowered_quote.size()}).start == start;
}

std::size_t MutationPlacement::widen_backwards(std::size_t start, std::size_t end) const
{
    std::size_t widen_by = 1;
    while (start > 0 && !first_match_at(start, end)) {
        // Steps back whole characters, 1, then 2, then 4, so a long repeated passage needs few
        // searches, though the quote may grow longer than necessary. At 0 the loop ends, since a
        // prefix is its own first match.
        for (std::size_t step = 0; step < widen_by && start > 0; ++step)
            start = utf8::floor_char_boundary(m_document, start - 1);
        widen_by *= 2;
    }
    return start;
}

DocumentMutation MutationPlacement::replacement(std::size_t start, std::size_t end, std::string_view replacement) const
{
    const std::size_t from = widen_backwards(start, end);
    // The added text goes into both sides and so survives the change: replacing the second word of
    // "Cat cat" by "dog" becomes " cat" to " dog". A deletion that was widened is a replacement
    // for the same reason.
    const std::string prefix(m_document.substr(from, start - from));
    if (replacement.empty() && from == start)
        return DeleteMutation{std::string(m_document.substr(start, end - start))};
    return ReplaceMutation{std::string(m_document.substr(from, end - from)), prefix + std::string(replacement)};
}

DocumentMutation MutationPlacement::insertion_after(std::size_t anchor_start, std::size_t offset,
                                                    std::string_view content) const
{
    if (offset == 0)
        return InsertMutation{"", std::string(content)};
    if (offset >= m_document.size())
        return AppendMutation{std::string(content)};
    // Without an anchor of its own, the place is quoted by the one character before it. Offset 0
    // has returned above, so the subtraction cannot wrap.
    if (anchor_start >= offset)
        anchor_start = utf8::floor_char_boundary(m_document, offset - 1);
    const std::size_t from = widen_backwards(anchor_start, offset);
    return InsertMutation{std::string(m_document.substr(from, offset - from)), std::string(content)};
}

DocumentMutation MutationPlacement::insertion_before(std::size_t offset, std::size_t anchor_end,
                                                     std::string_view content) const
{
    // Widened forwards: the quote must begin at the line's start, where the content goes.
    std::size_t end = std::max(anchor_end, offset + 1);
    std::size_t widen_by = 1;
    while (end <= m_document.size()) {
        end = utf8::ceil_char_boundary(m_document, end);
        if (first_match_at(offset, end))
            return InsertBeforeMutation{std::string(m_document.substr(offset, end - offset)), std::string(content)};
        if (end == m_document.size())
            break;
        end = std::min(m_document.size(), end + widen_by);
        widen_by *= 2;
    }
    // Even the rest of the document occurs earlier, so the text before the place is quoted
    // instead. In "a\na" with offset 2, "a" is found at 0, and the insertion goes after "\n".
    return insertion_after(offset, offset, content);
}

} // namespace ostrel::chat_tools

#pragma once

// The quoted texts of document mutations. The page applies a turn's mutations in order to its
// own copy of the document, each at the first match of its quoted text ("insert" right after the
// match, "insert_before" at the start of the match's line); it matches ignoring case when
// lower-casing keeps the lengths, else exactly. These functions choose quoted texts whose first
// match, both ways, is exactly the changed place, so that the page's copy ends up equal to the
// working copy. A text is extended backwards (doubling the characters added) until its first
// match is the intended one; the whole prefix of the document always is.

#include <cstddef>
#include <string_view>

#include "chat_tools/document_mutation.hpp"
#include "util/text_case.hpp"

namespace ostrel::chat_tools {

class MutationPlacement {
public:
    // `document` is the text before the change; it must outlive this object.
    explicit MutationPlacement(std::string_view document);

    // The mutation for replacing document[start, end) by `replacement` (the text of the span
    // after the change): a "replace" whose `find` begins at or before `start`, or a "delete"
    // when the span is removed whole and needs no extension.
    DocumentMutation replacement(std::size_t start, std::size_t end, std::string_view replacement) const;

    // The mutation for inserting `content` at `offset`, where the place's own anchor text begins
    // at `anchor_start` (at or before the offset) and, for an insertion before an anchor at the
    // start of its line, ends at `anchor_end`.
    DocumentMutation insertion_after(std::size_t anchor_start, std::size_t offset, std::string_view content) const;
    DocumentMutation insertion_before(std::size_t offset, std::size_t anchor_end, std::string_view content) const;

private:
    // Whether the first match of document[start, end), exactly and ignoring case, begins at `start`.
    bool first_match_at(std::size_t start, std::size_t end) const;
    // The greatest start s ≤ `start` for which first_match_at(s, end) holds, widened by doubling.
    std::size_t widen_backwards(std::size_t start, std::size_t end) const;

    std::string_view m_document;
    LoweredText m_lowered;
};

} // namespace ostrel::chat_tools

/*
 * Shortens text in two passes: white space is collapsed into a joined copy, then the character
 * starts in that copy decide whether it has to be cut. Both exits pass the result through
 * escape_frame_tags.
 */
#include "document_memory/prompt_snippet.hpp"

#include <algorithm>
#include <vector>

#include "document_memory/frame_tags.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::document_memory {

std::string clip_prompt_snippet(std::string_view text, std::size_t limit)
{
    std::string joined;
    bool pending_space = false;
    for (std::size_t pos = 0; pos < text.size();) {
        if (const std::size_t space = white_space_length_at(text, pos); space > 0) {
            // The space waits until another word follows, so white space at either end leaves
            // nothing behind.
            pending_space = !joined.empty();
            pos += space;
            continue;
        }
        if (pending_space)
            joined.push_back(' ');
        pending_space = false;
        const std::size_t length = std::max<std::size_t>(utf8::decode_at(text, pos).length, 1);
        joined.append(text.substr(pos, length));
        pos += length;
    }

    // The byte offset where each character (scalar value) begins.
    std::vector<std::size_t> starts;
    // Stops at limit + 1 starts, enough to know the text is too long. With limit 3, "abcd" gives
    // starts 0, 1, 2, 3, so keep is 2 and the result is "ab…".
    for (std::size_t pos = 0; pos < joined.size() && starts.size() <= limit;
         pos += std::max<std::size_t>(utf8::decode_at(joined, pos).length, 1))
        starts.push_back(pos);
    if (starts.size() > limit) {
        const std::size_t keep = limit == 0 ? 0 : starts[limit - 1];
        std::string clipped(trim_end_white_space(std::string_view(joined).substr(0, keep)));
        clipped += "\u2026";
        return escape_frame_tags(clipped);
    }
    return escape_frame_tags(joined);
}

} // namespace ostrel::document_memory

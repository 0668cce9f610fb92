/*
 * Prepares user and document text for quoting inside a prompt. Clipping first joins the words by
 * single spaces, then cuts by character count, and passes its result through the tag escaping as
 * the last step. The escaping looks at each "<" and asks a small matcher whether a known frame
 * name follows it.
 */
#include "documents/neighbours/prompt_snippet.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::documents {
namespace {

constexpr std::array<std::string_view, 16> kFrameNames = {
    "role",           "document",         "planning",         "playbook",          "output_rules",
    "user_context",   "decision_rules",   "shared_context",   "tools_overview",    "document_memory",
    "document_excerpt", "memory_bootstrap", "user_preferences", "available_ostrels", "operational_state",
    "untrusted_content"};

bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

// Expects text[less_than] to be "<". Opening and closing tags are treated alike, because one "/"
// is stepped over before the name is read.
bool opens_frame_tag(std::string_view text, std::size_t less_than)
{
    std::size_t pos = less_than + 1;
    if (pos < text.size() && text[pos] == '/')
        ++pos;
    const std::size_t name_start = pos;
    // The whole run of name characters is taken before comparing, so "<roles>" does not match
    // "role".
    while (pos < text.size() && is_name_char(text[pos]))
        ++pos;
    const std::string_view name = text.substr(name_start, pos - name_start);
    const bool known = std::any_of(kFrameNames.begin(), kFrameNames.end(),
                                   [&](std::string_view frame) { return equals_ignoring_ascii_case(name, frame); });
    if (!known)
        return false;
    // The end of the text counts as a match too: "<role" cut off there could be completed by
    // whatever the prompt puts after it.
    return pos == text.size() || text[pos] == '/' || text[pos] == '>' || white_space_length_at(text, pos) > 0;
}

} // namespace

std::string escape_frame_tags(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Going byte by byte is enough, since in UTF-8 the byte "<" never occurs inside a longer
    // character.
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        if (text[pos] == '<' && opens_frame_tag(text, pos))
            out += "\u2039";
        else
            out.push_back(text[pos]);
    }
    return out;
}

std::string clip_prompt_snippet(std::string_view text, std::size_t limit)
{
    std::string joined;
    bool pending_space = false;
    for (std::size_t pos = 0; pos < text.size();) {
        if (const std::size_t space = white_space_length_at(text, pos); space > 0) {
            // The space is only noted here and written before the next word, so leading and
            // trailing white space leave nothing behind.
            pending_space = !joined.empty();
            pos += space;
            continue;
        }
        if (pending_space)
            joined.push_back(' ');
        pending_space = false;
        // At least one byte is consumed even if decoding reports length 0, so the loop cannot
        // stall.
        const std::size_t length = std::max<std::size_t>(utf8::decode_at(text, pos).length, 1);
        joined.append(text.substr(pos, length));
        pos += length;
    }

    // The byte offset where each character (scalar value) begins.
    std::vector<std::size_t> starts;
    // Stops at limit + 1 starts, which is enough to know that the text is too long.
    for (std::size_t pos = 0; pos < joined.size() && starts.size() <= limit;
         pos += std::max<std::size_t>(utf8::decode_at(joined, pos).length, 1))
        starts.push_back(pos);
    if (starts.size() > limit) {
        // With limit 3 and "abcdef", keep is starts[2] = 2, which gives "ab" and the ellipsis. The
        // test for 0 keeps limit - 1 from wrapping round.
        const std::size_t keep = limit == 0 ? 0 : starts[limit - 1];
        std::string clipped(trim_end_white_space(std::string_view(joined).substr(0, keep)));
        clipped += "\u2026";
        return escape_frame_tags(clipped);
    }
    return escape_frame_tags(joined);
}

} // namespace ostrel::documents

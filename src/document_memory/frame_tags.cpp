#include "document_memory/frame_tags.hpp"

#include <algorithm>
#include <cstring>

#include "util/text_case.hpp"
#include "util/white_space.hpp"

namespace ostrel::document_memory {
namespace {

constexpr std::string_view kEscapedLessThan = "\u2039";

bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool is_frame_name(std::string_view name)
{
    return std::any_of(FRAME_TAGS.begin(), FRAME_TAGS.end(), [&](std::string_view frame) {
        return frame.size() == name.size() &&
               std::equal(name.begin(), name.end(), frame.begin(), [](char a, char b) { return ascii_lower(a) == b; });
    });
}

// Whether the "<" at `less_than` opens or closes a frame tag.
bool starts_frame_tag(std::string_view text, std::size_t less_than)
{
    std::size_t pos = less_than + 1;
    if (pos < text.size() && text[pos] == '/')
        ++pos;
    const std::size_t name_start = pos;
    while (pos < text.size() && is_name_char(text[pos]))
        ++pos;
    if (pos == name_start || !is_frame_name(text.substr(name_start, pos - name_start)))
        return false;
    return pos == text.size() || text[pos] == '/' || text[pos] == '>' || white_space_length_at(text, pos) > 0;
}

} // namespace

std::string escape_frame_tags(std::string_view text)
{
    if (text.empty() || std::memchr(text.data(), '<', text.size()) == nullptr)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t pos = text.find('<'); pos != std::string_view::npos; pos = text.find('<', pos + 1)) {
        if (!starts_frame_tag(text, pos))
            continue;
        out.append(text.substr(copied, pos - copied));
        out.append(kEscapedLessThan);
        copied = pos + 1;
    }
    out.append(text.substr(copied));
    return out;
}

} // namespace ostrel::document_memory

#include "document_memory/memory_markers.hpp"

#include "document_memory/memory_normalizers.hpp"
#include "document_memory/prompt_snippet.hpp"
#include "util/white_space.hpp"

namespace ostrel::document_memory {
namespace {

constexpr std::string_view kConstraintOpen = "[CONSTRAINT:";
constexpr std::string_view kMemoryOpen = "[MEMORY:";
// How much text may follow a memory marker's "]" for it to count as the answer's last line.
constexpr std::size_t kMemoryMarkerTailBytes = 100;

// Every run of three or more line feeds shortened to two.
std::string collapse_blank_lines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t run = 0;
    for (char c : text) {
        run = c == '\n' ? run + 1 : 0;
        if (run <= 2)
            out.push_back(c);
    }
    return out;
}

} // namespace

ConstraintMarkers extract_constraint_markers(std::string_view answer)
{
    ConstraintMarkers result;
    std::string text(answer);
    for (;;) {
        const std::size_t open = text.find(kConstraintOpen);
        if (open == std::string::npos)
            break;
        const std::size_t inner = open + kConstraintOpen.size();
        const std::size_t close = text.find(']', inner);
        if (close == std::string::npos)
            break;
        std::string rule = clip_prompt_snippet(std::string_view(text).substr(inner, close - inner), 200);
        if (!rule.empty())
            result.constraints.push_back(std::move(rule));
        std::size_t end = close + 1;
        if (text.compare(end, 2, "\r\n") == 0)
            end += 2;
        else if (end < text.size() && text[end] == '\n')
            end += 1;
        text.erase(open, end - open);
    }
    result.answer = std::string(trim_end_white_space(collapse_blank_lines(text)));
    return result;
}

std::optional<MemoryMarker> extract_memory_markers(std::string_view answer)
{
    const std::string_view text = trim_end_white_space(answer);
    const std::size_t open = text.rfind(kMemoryOpen);
    if (open == std::string_view::npos)
        return std::nullopt;
    const std::size_t inner = open + kMemoryOpen.size();
    const std::size_t close = text.find(']', inner);
    if (close == std::string_view::npos || text.size() - (close + 1) > kMemoryMarkerTailBytes)
        return std::nullopt;

    DocumentMemoryBlock block;
    std::string_view items = trim_white_space(text.substr(inner, close - inner));
    for (;;) {
        const std::size_t comma = items.find(',');
        const std::string_view item = trim_white_space(items.substr(0, comma));
        if (const std::size_t equals = item.find('='); equals != std::string_view::npos) {
            const std::string_view key = trim_white_space(item.substr(0, equals));
            const std::string_view value = trim_white_space(item.substr(equals + 1));
            if (key == "type")
                block.document_type = normalize_document_type(value);
            else if (key == "lang")
                block.language = normalize_language_code(value);
            else if (key == "tone")
                block.tone = normalize_document_type(value);
        }
        if (comma == std::string_view::npos)
            break;
        items.remove_prefix(comma + 1);
    }
    if (!block.document_type && !block.language && !block.tone)
        return std::nullopt;
    return MemoryMarker{std::move(block), std::string(trim_end_white_space(text.substr(0, open)))};
}

} // namespace ostrel::document_memory

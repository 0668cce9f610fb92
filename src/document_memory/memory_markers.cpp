#include "document_memory/memory_markers.hpp"

#include <algorithm>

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

bool is_blank_or_emphasis(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '*' || c == '_' || c == '`'; }

// The line a tag [open, close] stands on, from its start to past its line feed, when nothing but
// blanks and emphasis marks stand beside the tag on it ("**[MEMORY: …]**", as models bold it).
std::optional<std::pair<std::size_t, std::size_t>> line_of_its_own(std::string_view text, std::size_t open, std::size_t close)
{
    const std::size_t line_feed = open == 0 ? std::string_view::npos : text.rfind('\n', open - 1);
    const std::size_t line_start = line_feed == std::string_view::npos ? 0 : line_feed + 1;
    const std::size_t line_end = std::min(text.find('\n', open), text.size());
    if (close >= line_end)
        return std::nullopt;
    const auto beside = [&](std::size_t from, std::size_t to) {
        return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(to),
                           is_blank_or_emphasis);
    };
    if (!beside(line_start, open) || !beside(close + 1, line_end))
        return std::nullopt;
    return std::pair{line_start, std::min(line_end + 1, text.size())};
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
        if (const auto line = line_of_its_own(text, open, close)) {
            text.erase(line->first, line->second - line->first);
            continue;
        }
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

namespace {

// The items of one tag, "key=value" split at "," and then at the first "=" (all trimmed), set on
// `block` in order: a later item of a key wins, even when its value does not normalise.
void read_memory_items(std::string_view items, DocumentMemoryBlock& block)
{
    items = trim_white_space(items);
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
}

// The values of a later tag take the place of an earlier tag's; an absent one leaves it.
void merge_memory_values(DocumentMemoryBlock& into, const DocumentMemoryBlock& later)
{
    if (later.document_type)
        into.document_type = later.document_type;
    if (later.language)
        into.language = later.language;
    if (later.tone)
        into.tone = later.tone;
}

bool has_memory_values(const DocumentMemoryBlock& block) { return block.document_type || block.language || block.tone; }

bool is_blank_stretch(std::string_view text) { return trim_white_space(text).empty(); }

} // namespace

std::optional<MemoryMarker> extract_memory_markers(std::string_view answer)
{
    DocumentMemoryBlock block;
    bool took_a_tag = false;

    // Every tag that opens a line: taken out with the blanks after it, or with its whole line when
    // nothing but blanks and emphasis marks stand beside it there, wherever the line stands.
    std::string text;
    text.reserve(answer.size());
    std::size_t kept_from = 0;
    for (std::size_t open = answer.find(kMemoryOpen); open != std::string_view::npos;
         open = answer.find(kMemoryOpen, open + 1)) {
        const std::size_t line_feed = answer.rfind('\n', open);
        const std::size_t line_start = line_feed == std::string_view::npos ? 0 : line_feed + 1;
        const std::size_t close = answer.find(']', open);
        const std::size_t line_end = std::min(answer.find('\n', open), answer.size());
        const auto line = line_of_its_own(answer, open, close);
        if (open < kept_from || close >= line_end ||
            (!line && !is_blank_stretch(answer.substr(line_start, open - line_start))))
            continue;
        DocumentMemoryBlock tag;
        read_memory_items(answer.substr(open + kMemoryOpen.size(), close - open - kMemoryOpen.size()), tag);
        merge_memory_values(block, tag);
        took_a_tag = true;
        if (line) {
            text.append(answer.substr(kept_from, line->first - kept_from));
            kept_from = line->second;
            continue;
        }
        std::size_t end = close + 1;
        while (end < line_end && (answer[end] == ' ' || answer[end] == '\t' || answer[end] == '\r'))
            ++end;
        text.append(answer.substr(kept_from, open - kept_from));
        kept_from = end;
    }
    text.append(answer.substr(kept_from));

    // The tag the instruction asks for, at the end of the answer (on its line or not): the last
    // one closed with at most 100 bytes after it, which are dropped with it.
    const std::string_view rest = trim_end_white_space(text);
    const std::size_t open = rest.rfind(kMemoryOpen);
    const std::size_t close = open == std::string_view::npos ? open : rest.find(']', open);
    if (close != std::string_view::npos && rest.size() - (close + 1) <= kMemoryMarkerTailBytes) {
        DocumentMemoryBlock tag;
        read_memory_items(rest.substr(open + kMemoryOpen.size(), close - open - kMemoryOpen.size()), tag);
        if (has_memory_values(tag)) {
            merge_memory_values(block, tag);
            took_a_tag = true;
            text.resize(open);
        }
    }
    if (!took_a_tag || (!has_memory_values(block) && text == answer))
        return std::nullopt;
    // A tag that opened the answer leaves no blank line at its start.
    const std::string collapsed = collapse_blank_lines(text);
    const std::string_view cleaned = trim_end_white_space(collapsed);
    const std::size_t first_line = cleaned.find_first_not_of('\n');
    return MemoryMarker{std::move(block), std::string(first_line == std::string_view::npos ? std::string_view() : cleaned.substr(first_line))};
}

} // namespace ostrel::document_memory

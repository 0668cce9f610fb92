#pragma once

// A model of how the page applies a chat turn's document mutations to its copy of the text: in
// order, each at the first match of its quoted text ("insert" right after it, an empty `after`
// at the start; "insert_before" at the start of the match's line; "append" at the end); a
// mutation whose text is not found is skipped. The match ignores case when lower-casing keeps the
// UTF-16 length of both texts, as the page's string functions count it, else it is exact.

#include <string>
#include <string_view>
#include <vector>

#include "chat_tools/document_mutation.hpp"
#include "util/text_case.hpp"

namespace ostrel::chat_tools::testing {

inline std::size_t utf16_length(std::string_view text)
{
    std::size_t units = 0;
    for (const char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        if ((value & 0xC0) != 0x80)
            units += value >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The byte offset in `text` of UTF-16 index `units`.
inline std::size_t byte_offset_of_units(std::string_view text, std::size_t units)
{
    std::size_t position = 0;
    while (position < text.size() && units > 0) {
        const auto value = static_cast<unsigned char>(text[position]);
        const std::size_t length = value >= 0xF0 ? 4 : value >= 0xE0 ? 3 : value >= 0xC0 ? 2 : 1;
        units -= std::min<std::size_t>(units, value >= 0xF0 ? 2 : 1);
        position += length;
    }
    return position;
}

inline std::size_t page_find(std::string_view text, std::string_view needle)
{
    const std::string lowered_text = unicode_lowercase_keeping_bytes(text);
    const std::string lowered_needle = unicode_lowercase_keeping_bytes(needle);
    if (utf16_length(lowered_text) != utf16_length(text) || utf16_length(lowered_needle) != utf16_length(needle))
        return text.find(needle);
    const std::size_t found = lowered_text.find(lowered_needle);
    if (found == std::string::npos)
        return found;
    return byte_offset_of_units(text, utf16_length(std::string_view(lowered_text).substr(0, found)));
}

inline std::string apply_page_mutations(std::string text, const std::vector<DocumentMutation>& mutations)
{
    for (const auto& mutation : mutations) {
        if (const auto* replace = std::get_if<ReplaceMutation>(&mutation)) {
            if (auto at = page_find(text, replace->find); at != std::string::npos)
                text.replace(at, replace->find.size(), replace->replace);
        } else if (const auto* remove = std::get_if<DeleteMutation>(&mutation)) {
            if (auto at = page_find(text, remove->find); at != std::string::npos)
                text.erase(at, remove->find.size());
        } else if (const auto* insert = std::get_if<InsertMutation>(&mutation)) {
            if (insert->after.empty())
                text.insert(0, insert->content);
            else if (auto at = page_find(text, insert->after); at != std::string::npos)
                text.insert(at + insert->after.size(), insert->content);
        } else if (const auto* before = std::get_if<InsertBeforeMutation>(&mutation)) {
            if (auto at = page_find(text, before->before); at != std::string::npos) {
                const std::size_t line_feed = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
                text.insert(line_feed == std::string::npos ? 0 : line_feed + 1, before->content);
            }
        } else {
            text += std::get<AppendMutation>(mutation).content;
        }
    }
    return text;
}

} // namespace ostrel::chat_tools::testing

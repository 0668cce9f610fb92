/*
 * Answers what a paragraph's style and own properties say about it: its list and level, its
 * heading level, and whether its style is a list style. The list and heading questions walk the
 * chain of base styles and stop at the first answer, a missing style or a repeated id. These
 * functions change nothing and count nothing, so they can be called in any order once both parts
 * are read.
 */
#include "convert/docx_numbering/docx_numbering.hpp"

#include <unordered_set>

#include "convert/docx_numbering/numbering_resolve.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert {

namespace {

const StyleInfo* find_style(const DocxNumbering& numbering, const std::string& id)
{
    auto found = numbering.styles.find(id);
    return found == numbering.styles.end() ? nullptr : &found->second;
}

// "heading" followed by 1..6, white space around the number allowed, in any case. Lower-casing
// only the seven ASCII letters is enough: no other character lower-cases to one of them, and
// the number after them is ASCII or not a number at all.
std::optional<std::uint8_t> heading_level_of_text(std::string_view text)
{
    constexpr std::string_view kHeading = "heading";
    if (text.size() < kHeading.size())
        return std::nullopt;
    for (std::size_t idx = 0; idx < kHeading.size(); ++idx) {
        char letter = text[idx];
        if (letter >= 'A' && letter <= 'Z')
            letter = static_cast<char>(letter - 'A' + 'a');
        if (letter != kHeading[idx])
            return std::nullopt;
    }
    // The whole rest has to be a number: "Heading2" and "heading 2" give 2, while "Heading 7" and
    // "Heading 2 Char" give nothing.
    const auto level = parse_u8_value(trim_white_space(text.substr(kHeading.size())));
    if (!level || *level < 1 || *level > 6)
        return std::nullopt;
    return level;
}

} // namespace

std::optional<NumberingRef> numbering_for_paragraph(const DocxNumbering& numbering, std::optional<std::string_view> style_id,
                                                    const DirectNumbering& direct)
{
    if (direct.num_id) {
        // Ends the search here, so a paragraph can switch off the numbering its style would give
        // it.
        if (*direct.num_id == "0")
            return std::nullopt;
        std::uint8_t ilvl = 0;
        if (direct.ilvl)
            ilvl = *direct.ilvl;
        else if (style_id)
            ilvl = linked_level_for_style(numbering, *direct.num_id, *style_id).value_or(0);
        return NumberingRef{*direct.num_id, ilvl};
    }
    // A direct ilvl without a direct numId is not used; from here on the style alone decides.
    if (!style_id)
        return std::nullopt;
    std::unordered_set<std::string> visited;
    std::string current(*style_id);
    while (true) {
        // Ends a chain that loops: with A based on B and B on A, the second visit to A gives no
        // numbering.
        if (!visited.insert(current).second)
            return std::nullopt;
        const StyleInfo* style = find_style(numbering, current);
        if (style == nullptr)
            return std::nullopt;
        // The nearest style with a numId decides, even when that is "0", so bases further up are
        // not asked.
        if (style->num_id) {
            const std::string& num_id = *style->num_id;
            if (num_id == "0")
                return std::nullopt;
            // The paragraph's own style goes first, because it may only inherit the numId. If
            // "Sub" is based on "Base", which holds the numId, and the list ties "Base" to level 0
            // and "Sub" to level 1, a "Sub" paragraph gets level 1.
            if (auto linked = linked_level_for_style(numbering, num_id, *style_id))
                return NumberingRef{num_id, *linked};
            if (auto linked = linked_level_for_style(numbering, num_id, current))
                return NumberingRef{num_id, *linked};
            // The ilvl written in the style counts only when no level of the list names either
            // style.
            return NumberingRef{num_id, style->ilvl.value_or(0)};
        }
        if (!style->based_on)
            return std::nullopt;
        current = *style->based_on;
    }
}

std::optional<std::uint8_t> heading_level_for_style(const DocxNumbering& numbering, std::string_view style_id)
{
    // Judged before any lookup, so "Heading2" gives 2 even when no such style is defined. A base
    // style's id counts only if that style exists.
    if (auto level = heading_level_of_text(style_id))
        return level;
    std::unordered_set<std::string> visited;
    std::string current(style_id);
    while (true) {
        if (!visited.insert(current).second)
            return std::nullopt;
        const StyleInfo* style = find_style(numbering, current);
        if (style == nullptr)
            return std::nullopt;
        if (auto level = heading_level_of_text(current))
            return level;
        // The name comes after the id and before the base, so a style's own name wins over the
        // heading it is based on.
        if (style->name)
            if (auto level = heading_level_of_text(*style->name))
                return level;
        if (!style->based_on)
            return std::nullopt;
        current = *style->based_on;
    }
}

// Looks at this one style only; unlike the heading search it doesn't follow base styles.
bool is_list_style(const DocxNumbering& numbering, std::string_view style_id)
{
    auto names_list = [](std::string_view text) {
        return text.find("List") != std::string_view::npos || text.find("list") != std::string_view::npos;
    };
    if (names_list(style_id))
        return true;
    const StyleInfo* style = find_style(numbering, std::string(style_id));
    return style != nullptr && style->name && names_list(*style->name);
}

} // namespace ostrel::convert

#pragma once

// Resolution shared by the markers and the paragraph rules: a numId to the abstract numbering it
// leads to, and the level of a list that names a paragraph style.

#include <optional>
#include <string>
#include <string_view>

#include "convert/docx_numbering/docx_numbering.hpp"

namespace ostrel::convert {

struct ResolvedNumbering {
    std::string abstract_id;
    const AbstractNumbering* abstract = nullptr;
};

// The abstract numbering of the instance `num_id`, following at most four numStyleLink links
// (style, its numId, that instance); absent for a missing instance or abstract numbering, a broken
// link, a loop or a fifth link.
std::optional<ResolvedNumbering> resolve_num_id(const DocxNumbering& numbering, std::string_view num_id);

// The first level, in ascending ilvl, of the resolved abstract numbering whose pStyle is
// `style_id`. Levels of overrides are not looked at.
std::optional<std::uint8_t> linked_level_for_style(const DocxNumbering& numbering, std::string_view num_id,
                                                   std::string_view style_id);

} // namespace ostrel::convert

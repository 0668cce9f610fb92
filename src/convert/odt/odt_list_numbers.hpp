#pragma once

// The numbers of ODT lists. A list names a list style (its own `style-name`, else that of the list
// it is nested in); the style says, level by level, whether items carry a bullet or a number and
// how the number is written: its format ("1", "a", "A", "i", "I", "" for none), the text before and
// after it, its start value and how many levels' numbers it shows ("1.2."). The styles stand in
// content.xml's automatic styles and in styles.xml; both are read into one OdtListStyles.
//
// Counting follows the office programs: a top-level list starts afresh, unless it goes on from the
// list just before it when that has its style (`continue-numbering`) or from a list named by its
// id (`continue-list`); every item counts at its level (one that holds only a nested list too), and
// the levels below it start again; an item's own `start-value` sets its number.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/office_xml/xml_reader.hpp"

namespace ostrel::convert {

// How a list style marks the items of one level.
struct OdtListLevel {
    bool numbered = false;
    std::string format = "1";
    std::string prefix;
    std::string suffix;
    std::uint32_t start = 1;
    std::uint32_t display_levels = 1;
    bool letter_sync = false; // letters past z repeat ("aa", "bb") rather than run on ("aa", "ab")
};

// The list styles of a document by name, each with its levels (1 to 10).
class OdtListStyles {
public:
    // Reads list-style elements from the events of a part (the caller's walk passes every start
    // and end on); other elements are passed over.
    void start(std::string_view name, XmlReader& reader);
    void end(std::string_view name);

    // The level of the style; absent when the style or the level is not known.
    const OdtListLevel* level(const std::string& style, std::size_t level) const;

private:
    std::map<std::string, std::map<std::size_t, OdtListLevel>, std::less<>> m_styles;
    std::optional<std::string> m_open; // the list style being read
};

// Reads the list styles of styles.xml; a malformed part keeps what was read before the fault.
void read_odt_list_styles(std::string_view styles_xml, OdtListStyles& styles);

// How one item is marked: an ordered Markdown marker ("3." or "3)"), or a label that Markdown
// cannot number ("(a)", "1.2.", "iv."), written after a bullet; neither for a bulleted item.
struct OdtItemMarker {
    std::optional<std::string> ordered;
    std::optional<std::string> label;
};

// The numbers of the lists of one document, in document order.
class OdtListNumbers {
public:
    explicit OdtListNumbers(const OdtListStyles& styles) : m_styles(styles) {}

    // A top-level list begins (its style, id and continuation attributes), and ends.
    void begin_list(const std::optional<std::string>& style, const std::optional<std::string>& id,
                    bool continue_numbering, const std::optional<std::string>& continue_list);
    void end_list();

    // The marker of an item of the open list at `level` (1 for the top) in `style`; a numbered
    // item counts. `start_value` is the item's own.
    OdtItemMarker next(const std::optional<std::string>& style, std::size_t level,
                       std::optional<std::uint32_t> start_value);

private:
    struct Counters {
        std::optional<std::string> style;
        std::vector<std::optional<std::uint32_t>> numbers; // the last number by level, from 1
    };

    const OdtListStyles& m_styles;
    Counters m_open;
    std::optional<Counters> m_last;                       // the last list that ended
    std::map<std::string, Counters, std::less<>> m_by_id; // lists with an id, as they ended
    std::optional<std::string> m_open_id;
};

} // namespace ostrel::convert

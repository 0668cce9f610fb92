#pragma once

// List numbering of Word documents. A paragraph names a numbering instance and a level; the
// marker Word shows ("1.", "a)", "IV.", "2.1", a bullet) has to be counted. `parse_docx_numbering`
// reads the numbering and styles parts once per conversion; the converter then asks, paragraph by
// paragraph in document order, whether the paragraph is numbered (`numbering_for_paragraph`) and
// takes its marker (`next_list_marker`, which counts exactly once per call), and whether its style
// makes it a heading or a list paragraph. Nothing here fails: a broken part gives fewer
// definitions, an unresolvable list gives `Unresolved`, an unknown number format gives digits and
// one warning sentence per format.
//
// Counters are kept per abstract numbering reached after following numStyleLink links, so every
// instance of one abstract numbering shares one sequence; a start override applies once per
// (instance, level).

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ostrel::convert {

enum class NumberFormat { Decimal, DecimalZero, LowerLetter, UpperLetter, LowerRoman, UpperRoman, Bullet, NoMarker, Unsupported };

struct NumberingLevel {
    std::string num_fmt = "decimal";
    NumberFormat format = NumberFormat::Decimal;
    std::string lvl_text = "%1.";
    std::optional<std::string> p_style;
    std::uint32_t start = 1;
    std::optional<std::uint8_t> restart;
    bool is_legal = false;
};

struct AbstractNumbering {
    std::optional<std::string> num_style_link;
    std::map<std::uint8_t, NumberingLevel> levels;
};

struct LevelOverride {
    std::optional<std::uint32_t> start_override;
    std::optional<NumberingLevel> level;
};

struct NumberingInstance {
    std::string abstract_num_id;
    std::map<std::uint8_t, LevelOverride> overrides;
};

struct StyleInfo {
    std::optional<std::string> name;
    std::optional<std::string> based_on;
    std::optional<std::string> num_id;
    std::optional<std::uint8_t> ilvl;
};

// The numbering properties a paragraph carries itself: none when `num_id` is absent.
struct DirectNumbering {
    std::optional<std::string> num_id;
    std::optional<std::uint8_t> ilvl;
};

struct NumberingRef {
    std::string num_id;
    std::uint8_t ilvl = 0;
    bool operator==(const NumberingRef&) const = default;
};

struct ListMarker {
    enum class Kind { Text, Bullet, Unresolved };
    Kind kind = Kind::Unresolved;
    std::string text; // for Text, possibly empty
    // For Text: the marker is the count of the paragraph's own level in decimal digits, at most nine
    // of them, followed by ".", ")" or nothing, the number Markdown writes an ordered item with.
    bool ordered = false;
};

// CommonMark reads at most nine digits as an ordered item's number; the DOCX and the ODT list
// readers write a larger count as a label.
inline constexpr std::uint32_t kMaxOrderedNumber = 999'999'999;

inline constexpr std::size_t kCounterLevels = 9;
using CounterSlots = std::array<std::optional<std::uint32_t>, kCounterLevels>;

struct DocxNumbering {
    std::vector<std::string> warnings; // for the user, in the order produced
    std::unordered_map<std::string, AbstractNumbering> abstract_numberings;
    std::unordered_map<std::string, NumberingInstance> instances;
    std::unordered_map<std::string, StyleInfo> styles;
    std::unordered_map<std::string, CounterSlots> counters; // by resolved abstract id
    std::set<std::pair<std::string, std::uint8_t>> applied_start_overrides;
    std::set<std::string> warned_formats;
};

// Reads the two parts (either may be absent). A parse error is logged and keeps what was read.
DocxNumbering parse_docx_numbering(std::optional<std::string_view> numbering_xml, std::optional<std::string_view> styles_xml);

// The same one part at a time, numbering first, so that a caller need not hold both parts at once.
void read_numbering_part(DocxNumbering& numbering, std::string_view numbering_xml);
void read_styles_part(DocxNumbering& numbering, std::string_view styles_xml);

// The list and level of a paragraph from its own numbering properties or, without them, from its
// style chain; absent when it is not numbered (numId "0" switches numbering off).
std::optional<NumberingRef> numbering_for_paragraph(const DocxNumbering& numbering, std::optional<std::string_view> style_id,
                                                    const DirectNumbering& direct);

// Counts one paragraph of the list and gives its marker. An ilvl above 8 counts as 8.
ListMarker next_list_marker(DocxNumbering& numbering, std::string_view num_id, std::uint8_t ilvl);

// The heading level 1..6 that the style or one of its bases names by id or name ("Heading 2").
std::optional<std::uint8_t> heading_level_for_style(const DocxNumbering& numbering, std::string_view style_id);

// True when the style's id, or its name, contains "List" or "list".
bool is_list_style(const DocxNumbering& numbering, std::string_view style_id);

// An optional "+" followed by decimal digits with a value of at most 255; otherwise absent.
std::optional<std::uint8_t> parse_u8_value(std::string_view text);

// The number written in the format (letters, roman numerals, zero-padded digits); formats that
// have no numbers of their own (bullet, none, unsupported) give decimal digits. A letter marker is
// never longer than 10 letters: a number above 260 is written in decimal digits.
std::string format_list_number(std::uint32_t number, NumberFormat format);

} // namespace ostrel::convert

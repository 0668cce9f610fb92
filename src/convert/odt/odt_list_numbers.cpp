/*
 * Reads list styles into a map by style name and level, then counts list items against it and
 * chooses how each is marked. Between a list-style's start and end, m_open names the style that
 * receives the levels. For the numbers, begin_list sets up the counters, next advances them item
 * by item, and end_list keeps a copy for lists that go on later. Styles are looked up when an item
 * is marked, so they must have been read by then, and the OdtListStyles must outlive the
 * OdtListNumbers that refers to it.
 */
#include "convert/odt/odt_list_numbers.hpp"

#include <algorithm>

#include "convert/docx_numbering/docx_numbering.hpp"
#include "convert/office_xml/office_text.hpp"

namespace ostrel::convert {

namespace {

// Levels past the tenth, which no office program writes, count as the tenth.
constexpr std::size_t kMaxLevel = 10;
// The text before and after a number is a few characters ("(", "Article "); a crafted style's
// megabytes are not written before every item.
constexpr std::size_t kMaxAffixBytes = 64;

std::string affix(std::optional<std::string> value)
{
    std::string text = value.value_or("");
    if (text.size() <= kMaxAffixBytes)
        return text;
    // The text is longer than 64 bytes here, so text[64] exists. A three-byte UTF-8 character
    // begun at byte 63 has a continuation byte at 64, so the cut moves back to 63 and drops it
    // whole.
    std::size_t end = kMaxAffixBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end; // not inside a character
    text.resize(end);
    return text;
}

// Letters that run on past z as a spreadsheet's columns do: z, aa, ab.
std::string running_letters(std::uint32_t number, char first)
{
    std::string out;
    // There is no zero digit, hence the minus one: 28 gives "b" (27 % 26 = 1), leaves 27 / 26 = 1,
    // which gives "a", so "ab". Zero would give an empty text; the caller writes "0" for it.
    for (std::uint64_t rest = number; rest > 0; rest = (rest - 1) / 26)
        out.insert(out.begin(), static_cast<char>(first + (rest - 1) % 26));
    return out;
}

std::string formatted(std::uint32_t number, const OdtListLevel& level)
{
    if (level.format == "a" || level.format == "A") {
        if (level.letter_sync)
            return format_list_number(number, level.format == "a" ? NumberFormat::LowerLetter : NumberFormat::UpperLetter);
        return number == 0 ? "0" : running_letters(number, level.format.front());
    }
    if (level.format == "i")
        return format_list_number(number, NumberFormat::LowerRoman);
    if (level.format == "I")
        return format_list_number(number, NumberFormat::UpperRoman);
    return std::to_string(number); // "1", and the scripts' own digits, which Markdown has not
}

} // namespace

void OdtListStyles::start(std::string_view name, XmlReader& reader)
{
    if (name == "list-style") {
        // A style without a name leaves m_open empty, so its levels are passed over.
        m_open = attribute_value(reader, "name");
        if (m_open)
            m_styles[*m_open].clear(); // a style named again (in styles.xml, then content.xml) is replaced
        return;
    }
    if (!m_open || !name.starts_with("list-level-style-"))
        return;
    const auto number = parse_u32_value(attribute_value(reader, "level").value_or(""));
    if (!number || *number == 0 || *number > kMaxLevel)
        return;
    OdtListLevel level;
    level.numbered = name == "list-level-style-number";
    if (level.numbered) {
        level.format = attribute_value(reader, "num-format").value_or("");
        level.prefix = affix(attribute_value(reader, "num-prefix"));
        level.suffix = affix(attribute_value(reader, "num-suffix"));
        level.start = parse_u32_value(attribute_value(reader, "start-value").value_or("")).value_or(1);
        // Zero counts as 1; otherwise next() would not see a plain "1." as plain and would write
        // it as a label.
        level.display_levels =
            std::max<std::uint32_t>(1, parse_u32_value(attribute_value(reader, "display-levels").value_or("")).value_or(1));
        level.letter_sync = attribute_value(reader, "num-letter-sync") == "true";
        level.numbered = !level.format.empty(); // no number shown: the item reads as a bulleted one
    }
    m_styles[*m_open][*number] = std::move(level);
}

void OdtListStyles::end(std::string_view name)
{
    if (name == "list-style")
        m_open.reset();
}

// The pointer leads into m_styles: adding other styles leaves it valid, but starting the same
// style again clears its levels.
const OdtListLevel* OdtListStyles::level(const std::string& style, std::size_t level) const
{
    const auto found = m_styles.find(style);
    if (found == m_styles.end())
        return nullptr;
    // Deeper levels share the tenth's entry, so level 12 is marked as level 10.
    const auto entry = found->second.find(std::min(level, kMaxLevel));
    return entry == found->second.end() ? nullptr : &entry->second;
}

void read_odt_list_styles(std::string_view styles_xml, OdtListStyles& styles)
{
    XmlReader reader(styles_xml);
    while (true) {
        switch (reader.next()) {
        case XmlEvent::StartElement:
            styles.start(local_name(reader.name()), reader);
            break;
        case XmlEvent::EmptyElement: {
            const std::string name(local_name(reader.name()));
            styles.start(name, reader);
            styles.end(name);
            break;
        }
        case XmlEvent::EndElement:
            styles.end(local_name(reader.name()));
            break;
        case XmlEvent::Text:
        case XmlEvent::CData:
            break;
        case XmlEvent::EndOfDocument:
        case XmlEvent::Error:
            return;
        }
    }
}

// A `continue-list` decides alone: when its id is not known the list starts afresh, even with
// `continue_numbering` set. Two lists that both lack a style name count as having the same style.
void OdtListNumbers::begin_list(const std::optional<std::string>& style, const std::optional<std::string>& id,
                                bool continue_numbering, const std::optional<std::string>& continue_list)
{
    m_open = Counters{style, {}};
    if (continue_list) {
        if (const auto found = m_by_id.find(*continue_list); found != m_by_id.end())
            m_open.numbers = found->second.numbers;
    } else if (continue_numbering && m_last && m_last->style == style) {
        m_open.numbers = m_last->numbers;
    }
    m_open_id = id;
}

// Counters are stored as copies: if a list ends at 3, two later lists that each continue it by id
// both begin at 4.
void OdtListNumbers::end_list()
{
    if (m_open_id)
        m_by_id[*m_open_id] = m_open;
    m_last = m_open;
    m_open_id.reset();
}

OdtItemMarker OdtListNumbers::next(const std::optional<std::string>& style, std::size_t level,
                                   std::optional<std::uint32_t> start_value)
{
    level = std::clamp<std::size_t>(level, 1, kMaxLevel);
    std::vector<std::optional<std::uint32_t>>& numbers = m_open.numbers;
    // Makes numbers[level] exist; index 0 is unused.
    numbers.resize(std::max(numbers.size(), level + 1));
    const OdtListLevel* shown = style ? m_styles.level(*style, level) : nullptr;
    if (shown == nullptr || !shown->numbered) {
        numbers.resize(level + 1); // the levels below start again
        return {};
    }
    // The item's own start value wins, then the last number plus one, then the style's start,
    // which also serves when the last number is UINT32_MAX and cannot grow.
    std::uint32_t number = shown->start;
    if (start_value)
        number = *start_value;
    else if (numbers[level] && *numbers[level] < UINT32_MAX)
        number = *numbers[level] + 1;
    numbers[level] = number;
    // Dropping the deeper counters makes them restart: after 1.2, an item 2 is followed by 2.1.
    numbers.resize(level + 1);

    // Markdown can number only this form itself; an empty suffix is written as ".". Numbers above
    // kMaxOrderedNumber become labels.
    const bool plain = shown->format == "1" && shown->display_levels == 1 && shown->prefix.empty() &&
                       (shown->suffix.empty() || shown->suffix == "." || shown->suffix == ")");
    if (plain && number <= kMaxOrderedNumber)
        return {std::to_string(number) + (shown->suffix == ")" ? ")" : "."), std::nullopt};
    // The numbers of the levels above, as far as the style shows them, each in its own level's format.
    std::string label;
    // At level 3 showing 2 levels, first is 3 - 2 + 1 = 2: with 4 at level 2 and 5 here the label
    // is "4.5". A style showing more levels than there are begins at 1.
    const std::size_t first = level > shown->display_levels ? level - shown->display_levels + 1 : 1;
    for (std::size_t upper = first; upper < level; ++upper) {
        const OdtListLevel* above = m_styles.level(*style, upper);
        const OdtListLevel fallback;
        // A level above that has counted nothing yet shows its start value, or 1 when the style
        // does not define it.
        label += formatted(numbers[upper].value_or(above ? above->start : 1), above ? *above : fallback);
        label += '.';
    }
    label += formatted(number, *shown);
    return {std::nullopt, shown->prefix + label + shown->suffix};
}

} // namespace ostrel::convert

/*
 * Counts list paragraphs and writes their markers. A call to `next_list_marker` follows the numId
 * to its abstract numbering, lays the instance's override levels over the abstract ones, moves the
 * counter of the paragraph's level, clears the deeper counters that restart, and only then fills
 * in the level's template. The counts live in `counters` under the resolved abstract id and each
 * call changes them, so the calls have to come in document order, one per paragraph. Resolution
 * itself only reads the definitions and can be repeated freely.
 */
#include "convert/docx_numbering/docx_numbering.hpp"

#include "convert/docx_numbering/numbering_resolve.hpp"
#include "util/text_case.hpp"

namespace ostrel::convert {

namespace {

// A chain of numStyleLink links longer than this, or one that loops, leads nowhere.
constexpr int kMaxStyleLinks = 4;
// "aaaaaaaaaa" is the longest letter marker; beyond it (number 260) digits are written, so a
// start value near 2^32 cannot build a marker of millions of letters.
constexpr std::uint32_t kMaxLetterNumber = 26 * 10;

// Stands in for a level that neither the instance nor the abstract numbering defines: decimal,
// starting at 1. It is static because callers keep a pointer to it.
const NumberingLevel& default_level()
{
    static const NumberingLevel level;
    return level;
}

// Takes the largest unit that still fits, so the table has to stay in descending order with the
// subtractive pairs among the units: 1994 gives M, CM, XC, IV, thus "MCMXCIV". Zero would give an
// empty text, and the caller keeps it out.
std::string roman(std::uint32_t number)
{
    static const std::pair<std::uint32_t, const char*> kUnits[] = {
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
        {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},   {4, "IV"},  {1, "I"},
    };
    std::string text;
    for (const auto& [value, letters] : kUnits) {
        while (number >= value) {
            text += letters;
            number -= value;
        }
    }
    return text;
}

// Repeats one letter instead of counting in two-letter combinations: 26 is "z", 27 is "aa", 28 is
// "bb", 53 is "aaa". `number` must be at least 1, since 0 would wrap around in the subtraction.
std::string letters(std::uint32_t number, char first)
{
    const char letter = static_cast<char>(first + (number - 1) % 26);
    return std::string((number - 1) / 26 + 1, letter);
}

// Whether the level's template shows only its own count, in digits, as "%n", "%n." or "%n)": a
// marker Markdown can write as an ordered item's number. Templates that show the levels above
// ("%1.%2."), letters, roman numerals, zero-padded digits or other text around the number cannot.
bool shows_own_number(const NumberingLevel& level, std::size_t level_idx, std::uint32_t number)
{
    const std::string_view templ = level.lvl_text;
    if (templ.size() < 2 || templ[0] != '%' || templ[1] < '0' || templ[1] > '9')
        return false;
    // "%0" is read as the first level here and in `next_list_marker`; the two have to agree, or
    // `ordered` would describe a different number than the one in the text.
    const std::size_t referenced = templ[1] == '0' ? 0 : static_cast<std::size_t>(templ[1] - '1');
    const std::string_view suffix = templ.substr(2);
    // Unsupported formats count as digits because `format_list_number` writes them so, and a legal
    // level writes digits whatever its format is.
    const bool digits = level.is_legal || level.format == NumberFormat::Decimal || level.format == NumberFormat::Unsupported;
    return referenced == level_idx && (suffix.empty() || suffix == "." || suffix == ")") && digits &&
           number <= kMaxOrderedNumber;
}

} // namespace

std::string format_list_number(std::uint32_t number, NumberFormat format)
{
    switch (format) {
    case NumberFormat::DecimalZero:
        // Pads to two places only: 7 gives "07", 12 stays "12".
        return number < 10 ? "0" + std::to_string(number) : std::to_string(number);
    case NumberFormat::LowerLetter:
    case NumberFormat::UpperLetter:
        if (number == 0 || number > kMaxLetterNumber)
            return std::to_string(number);
        return letters(number, format == NumberFormat::LowerLetter ? 'a' : 'A');
    case NumberFormat::LowerRoman:
    case NumberFormat::UpperRoman:
        // Roman numerals cover 1 to 3999; outside that range digits keep the marker readable and
        // bound its length.
        if (number == 0 || number >= 4000)
            return std::to_string(number);
        return format == NumberFormat::LowerRoman ? ascii_lowercase(roman(number)) : roman(number);
    default:
        return std::to_string(number);
    }
}

namespace {

const AbstractNumbering* find_abstract(const DocxNumbering& numbering, const std::string& id)
{
    auto found = numbering.abstract_numberings.find(id);
    return found == numbering.abstract_numberings.end() ? nullptr : &found->second;
}

const NumberingInstance* find_instance(const DocxNumbering& numbering, std::string_view num_id)
{
    auto found = numbering.instances.find(std::string(num_id));
    return found == numbering.instances.end() ? nullptr : &found->second;
}

} // namespace

// Walks from instance to abstract numbering and, while that one carries a numStyleLink, on through
// the style's numId to the next instance. Levels of an abstract numbering that has such a link are
// not used. The returned pointer refers into `abstract_numberings` and holds only as long as that
// entry exists.
std::optional<ResolvedNumbering> resolve_num_id(const DocxNumbering& numbering, std::string_view num_id)
{
    const NumberingInstance* instance = find_instance(numbering, num_id);
    if (instance == nullptr)
        return std::nullopt;
    std::string candidate = instance->abstract_num_id;
    int links = 0;
    while (true) {
        const AbstractNumbering* abstract = find_abstract(numbering, candidate);
        if (abstract == nullptr)
            return std::nullopt;
        if (!abstract->num_style_link)
            return ResolvedNumbering{candidate, abstract};
        // This count is also what ends a loop of links, as no visited ids are kept.
        if (++links > kMaxStyleLinks)
            return std::nullopt;
        auto style = numbering.styles.find(*abstract->num_style_link);
        if (style == numbering.styles.end() || !style->second.num_id)
            return std::nullopt;
        const NumberingInstance* linked = find_instance(numbering, *style->second.num_id);
        if (linked == nullptr)
            return std::nullopt;
        candidate = linked->abstract_num_id;
    }
}

std::optional<std::uint8_t> linked_level_for_style(const DocxNumbering& numbering, std::string_view num_id,
                                                   std::string_view style_id)
{
    const auto resolved = resolve_num_id(numbering, num_id);
    if (!resolved)
        return std::nullopt;
    for (const auto& [ilvl, level] : resolved->abstract->levels)
        if (level.p_style && *level.p_style == style_id)
            return ilvl;
    return std::nullopt;
}

ListMarker next_list_marker(DocxNumbering& numbering, std::string_view num_id, std::uint8_t ilvl)
{
    // The arrays below have nine entries, so the level is clamped before it indexes them: 12
    // becomes 8.
    const std::size_t level_idx = std::min<std::size_t>(ilvl, kCounterLevels - 1);
    const auto resolved = resolve_num_id(numbering, num_id);
    if (!resolved)
        return {ListMarker::Kind::Unresolved, {}};
    // Not null, because `resolve_num_id` has just found this instance. Overrides come from the
    // paragraph's own instance, not from one reached through a style link.
    const NumberingInstance& instance = *find_instance(numbering, num_id);

    // All nine levels are gathered, since the template may name any of them and the reset below
    // asks the deeper ones for their restart rule. An override level replaces the abstract level
    // whole: properties it leaves out take the defaults of `NumberingLevel`, not the abstract
    // values.
    std::array<const NumberingLevel*, kCounterLevels> levels;
    for (std::size_t idx = 0; idx < kCounterLevels; ++idx) {
        const auto key = static_cast<std::uint8_t>(idx);
        auto override_entry = instance.overrides.find(key);
        if (override_entry != instance.overrides.end() && override_entry->second.level) {
            levels[idx] = &*override_entry->second.level;
            continue;
        }
        auto own = resolved->abstract->levels.find(key);
        levels[idx] = own != resolved->abstract->levels.end() ? &own->second : &default_level();
    }
    const NumberingLevel& level = *levels[level_idx];
    CounterSlots& slots = numbering.counters[resolved->abstract_id];

    std::uint32_t number = level.start;
    auto override_entry = instance.overrides.find(static_cast<std::uint8_t>(level_idx));
    // Keyed by the instance, not by the shared abstract numbering. If instance 3 has counted to 3
    // and instance 4 of the same abstract numbering overrides the start with 1, the first
    // paragraph of 4 gives 1 and the next one 2.
    const std::pair<std::string, std::uint8_t> override_key{std::string(num_id), static_cast<std::uint8_t>(level_idx)};
    if (override_entry != instance.overrides.end() && override_entry->second.start_override &&
        !numbering.applied_start_overrides.contains(override_key)) {
        numbering.applied_start_overrides.insert(override_key);
        number = *override_entry->second.start_override;
    } else if (slots[level_idx]) {
        // Stays at the maximum instead of wrapping to 0.
        number = *slots[level_idx] == UINT32_MAX ? UINT32_MAX : *slots[level_idx] + 1;
    }
    // Stored before the format is looked at, so bullets and levels without a marker also count and
    // also restart deeper levels.
    slots[level_idx] = number;
    // A deeper level restarts after any shallower paragraph unless its `restart` limits that. With
    // `restart` 1, a paragraph at level 0 clears it and one at level 1 does not; with 0 the
    // condition holds for each level, so it is never cleared here.
    for (std::size_t deeper = level_idx + 1; deeper < kCounterLevels; ++deeper) {
        const auto& restart = levels[deeper]->restart;
        if (!(restart && level_idx >= *restart))
            slots[deeper].reset();
    }

    if (level.format == NumberFormat::Bullet)
        return {ListMarker::Kind::Bullet, {}};
    if (level.format == NumberFormat::NoMarker)
        return {ListMarker::Kind::Text, {}};

    std::string marker;
    const std::string& templ = level.lvl_text;
    // Replaces "%" and a digit with that level's count and copies the rest: "%1.%2)" with counts 2
    // and 3 gives "2.3)". A "%" without a digit after it is kept as text.
    for (std::size_t at = 0; at < templ.size(); ++at) {
        const char letter = templ[at];
        if (letter != '%' || at + 1 >= templ.size() || templ[at + 1] < '0' || templ[at + 1] > '9') {
            marker += letter;
            continue;
        }
        const int digit = templ[at + 1] - '0';
        const std::size_t referenced = digit == 0 ? 0 : static_cast<std::size_t>(digit - 1);
        ++at;
        const NumberingLevel& shown = *levels[referenced];
        // A level not counted yet, or just cleared, shows its start value. The slot stays empty,
        // so the first real paragraph of that level still gets the start and not the number after
        // it.
        const std::uint32_t value = slots[referenced].value_or(shown.start);
        // A legal level writes the counts of the levels it shows in digits, so "II.3" becomes
        // "2.3". It comes before the warning because no unsupported format is used then.
        if (level.is_legal) {
            marker += std::to_string(value);
            continue;
        }
        if (shown.format == NumberFormat::Unsupported && !numbering.warned_formats.contains(shown.num_fmt)) {
            numbering.warned_formats.insert(shown.num_fmt);
            numbering.warnings.push_back("Numbering format \"" + shown.num_fmt +
                                         "\" is not supported; those numbers are shown as plain digits");
        }
        marker += format_list_number(value, shown.format);
    }
    return {ListMarker::Kind::Text, std::move(marker), shows_own_number(level, level_idx, number)};
}

} // namespace ostrel::convert

#include "convert/pdf/pdf_list_items.hpp"

#include <array>
#include <cstdint>
#include <cmath>
#include <string>

namespace ostrel::convert {

namespace {

enum class LabelStyle { Decimal, LowerLetter, UpperLetter, LowerRoman, UpperRoman };

// One reading of a line's label: "(iv)" reads as the Roman 4, "c." as the letter 3 and the Roman 100.
struct LabelReading {
    LabelStyle style = LabelStyle::Decimal;
    std::uint32_t number = 0;
    char closing = '.'; // '.', ')' or the ')' of "(1)"
    bool parenthesised = false;
};

// At most two readings (a letter that is also a Roman numeral).
struct LineLabel {
    std::array<LabelReading, 2> readings;
    std::size_t count = 0;
    std::string_view text; // after the label and its blank
};

constexpr std::size_t kMostDigits = 9;
constexpr std::size_t kMostRomanLetters = 8;

int roman_digit(char c)
{
    switch (c | 0x20) {
    case 'i': return 1;
    case 'v': return 5;
    case 'x': return 10;
    case 'l': return 50;
    case 'c': return 100;
    case 'd': return 500;
    case 'm': return 1000;
    default: return 0;
    }
}

// The value of a Roman numeral written in one case, in its usual form (iv, not iiii); 0 otherwise.
std::uint32_t roman_value(std::string_view letters)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const int digit = roman_digit(letters[i]);
        if (digit == 0)
            return 0;
        const int next = i + 1 < letters.size() ? roman_digit(letters[i + 1]) : 0;
        value = next > digit ? value - static_cast<std::uint32_t>(digit) : value + static_cast<std::uint32_t>(digit);
    }
    // Written back, the value must give the same letters (rules out "iiii", "vx", "ic").
    static constexpr std::pair<std::uint32_t, const char*> kUnits[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},   {4, "iv"},  {1, "i"}};
    std::string written;
    for (std::uint32_t rest = value; const auto& [unit, text] : kUnits)
        for (; rest >= unit; rest -= unit)
            written += text;
    if (written.size() != letters.size())
        return 0;
    for (std::size_t i = 0; i < letters.size(); ++i)
        if ((letters[i] | 0x20) != written[i])
            return 0;
    return value;
}

bool all_of(std::string_view text, bool (*test)(char))
{
    for (const char c : text)
        if (!test(c))
            return false;
    return !text.empty();
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// The readings of the label the line begins with: "1." "1)" "(1)" and the same of a letter or a
// Roman numeral, followed by a blank and more text.
LineLabel line_label(std::string_view line)
{
    LineLabel label;
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos || blank + 1 >= line.size() || blank < 2)
        return label;
    std::string_view token = line.substr(0, blank);
    LabelReading reading;
    reading.parenthesised = token.front() == '(';
    if (reading.parenthesised) {
        if (token.back() != ')')
            return label;
        token = token.substr(1, token.size() - 2);
        reading.closing = ')';
    } else if (token.back() == '.' || token.back() == ')') {
        reading.closing = token.back();
        token.remove_suffix(1);
    } else {
        return label;
    }
    label.text = line.substr(blank + 1);
    const auto add = [&](LabelStyle style, std::uint32_t number) {
        if (number == 0)
            return;
        reading.style = style;
        reading.number = number;
        label.readings[label.count++] = reading;
    };
    if (token.size() <= kMostDigits && all_of(token, is_digit)) {
        add(LabelStyle::Decimal, static_cast<std::uint32_t>(std::stoul(std::string(token))));
    } else if (token.size() == 1 && (is_lower(token[0]) || is_upper(token[0]))) {
        const bool lower = is_lower(token[0]);
        add(lower ? LabelStyle::LowerLetter : LabelStyle::UpperLetter,
            static_cast<std::uint32_t>(token[0] - (lower ? 'a' : 'A') + 1));
        add(lower ? LabelStyle::LowerRoman : LabelStyle::UpperRoman, roman_value(token));
    } else if (token.size() <= kMostRomanLetters && (all_of(token, is_lower) || all_of(token, is_upper))) {
        add(is_lower(token[0]) ? LabelStyle::LowerRoman : LabelStyle::UpperRoman, roman_value(token));
    }
    return label;
}

// Whether `next` follows `reading` in one list: the same style and delimiter, the number after it.
const LabelReading* following(const LabelReading& reading, const LineLabel& next)
{
    for (std::size_t i = 0; i < next.count; ++i) {
        const LabelReading& candidate = next.readings[i];
        if (candidate.style == reading.style && candidate.closing == reading.closing &&
            candidate.parenthesised == reading.parenthesised && candidate.number == reading.number + 1)
            return &candidate;
    }
    return nullptr;
}

} // namespace

std::optional<std::string_view> bulleted_text(std::string_view line)
{
    static constexpr std::string_view kBullets[] = {"\u2022", "\u25E6", "\u25AA", "\u2013", "-", "*"};
    for (const std::string_view bullet : kBullets) {
        if (!line.starts_with(bullet) || line.size() < bullet.size() + 2 || line[bullet.size()] != ' ')
            continue;
        return line.substr(bullet.size() + 1);
    }
    return std::nullopt;
}

std::vector<std::optional<NumberedItem>> find_numbered_items(const std::vector<ListLine>& lines)
{
    std::vector<std::optional<NumberedItem>> items(lines.size());
    std::vector<LineLabel> labels(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].heading)
            labels[i] = line_label(lines[i].text);
    // The reading each line was taken in, once a neighbour at its indent follows on from it.
    std::vector<const LabelReading*> taken(lines.size(), nullptr);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (labels[i].count == 0)
            continue;
        // The next line at this indent or left of it, past the lines set further right.
        const float x = lines[i].start_x;
        const float tolerance = lines[i].tolerance;
        std::size_t next = i + 1;
        while (next < lines.size() && !lines[next].heading && lines[next].start_x > x + tolerance)
            ++next;
        if (next == lines.size() || lines[next].heading || std::fabs(lines[next].start_x - x) > tolerance)
            continue;
        for (std::size_t r = 0; r < labels[i].count; ++r) {
            const LabelReading& reading = labels[i].readings[r];
            // A line already taken in one reading goes on in that one.
            if (taken[i] != nullptr && taken[i]->style != reading.style)
                continue;
            if (const LabelReading* after = following(reading, labels[next])) {
                taken[i] = &reading;
                taken[next] = after;
                break;
            }
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (taken[i] != nullptr)
            items[i] = taken[i]->style == LabelStyle::Decimal
                           ? NumberedItem{std::to_string(taken[i]->number) + taken[i]->closing + ' ', labels[i].text}
                           : NumberedItem{"- ", lines[i].text};
    return items;
}

std::size_t PdfListLevels::indent_of_marker(float x, float text_x, float tolerance, std::size_t marker_width)
{
    while (!m_levels.empty() && m_levels.back().x > x + tolerance)
        m_levels.pop_back();
    if (m_levels.empty() || x > m_levels.back().x + tolerance) {
        m_levels.push_back(Level{x, text_x, item_text_indent(), marker_width});
    } else {
        m_levels.back().text_x = text_x;
        m_levels.back().marker_width = marker_width;
    }
    return m_levels.back().indent;
}

} // namespace ostrel::convert

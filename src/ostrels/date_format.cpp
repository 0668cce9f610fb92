/*
 * Reads an RFC 3339 date-time into wall-clock time plus offset, and writes such a value through a
 * pattern. The parser leaves the date and time to parse_rfc3339 and only works out the offset
 * itself. The formatter splits the wall time into calendar and clock parts once, then goes through
 * the pattern and appends the text for each specifier. The stored time is already shifted by the
 * offset, so only %s has to undo the shift.
 */
#include "ostrels/date_format.hpp"

#include <array>
#include <cstdint>

namespace ostrel {

namespace {

constexpr std::array<std::string_view, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                      "July",    "August",   "September", "October", "November", "December"};
// Sunday comes first to match weekday::c_encoding, which gives 0 for Sunday.
constexpr std::array<std::string_view, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The flag values are the pattern characters themselves, which lets the formatter cast the
// character it read.
enum class Pad : char { Default, None = '-', Space = '_', Zero = '0' };

// The sign goes out before the padding and is not counted in the width: -5 at width 4 with zeros
// gives -0005. Without padding, 7 at width 2 stays 7; with zeros it is 07.
void append_number(std::string& out, long long value, int width, char default_fill, Pad pad)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (value < 0)
        out += '-';
    char fill = pad == Pad::Default ? default_fill : pad == Pad::Space ? ' ' : '0';
    if (pad != Pad::None)
        for (int idx = static_cast<int>(digits.size()); idx < width; ++idx)
            out += fill;
    out += digits;
}

// The sign is taken off first because -30 / 60 is 0 and would lose it; -30 gives -0030, or -00:30
// with the colon.
void append_offset(std::string& out, int minutes, bool colon)
{
    out += minutes < 0 ? '-' : '+';
    int magnitude = minutes < 0 ? -minutes : minutes;
    append_number(out, magnitude / 60, 2, '0', Pad::Default);
    if (colon)
        out += ':';
    append_number(out, magnitude % 60, 2, '0', Pad::Default);
}

// Expects 0 to 999999999, since a longer number would make the fill count wrap around. Digits are
// cut, not rounded: 5000000 becomes 005000000, and three digits of it are 005.
void append_fraction(std::string& out, long long nanos, int digits)
{
    std::string nine = std::to_string(nanos);
    nine.insert(0, 9 - nine.size(), '0');
    out += nine.substr(0, static_cast<std::size_t>(digits));
}

} // namespace

std::optional<OffsetDateTime> parse_offset_datetime(std::string_view text)
{
    auto instant = parse_rfc3339(text);
    if (!instant || text.empty())
        return std::nullopt;
    int offset = 0;
    char last = text.back();
    if (last != 'Z' && last != 'z') {
        if (text.size() < 6)
            return std::nullopt;
        auto tail = text.substr(text.size() - 6);
        if ((tail[0] != '+' && tail[0] != '-') || !is_digit(tail[1]) || !is_digit(tail[2]) || tail[3] != ':' ||
            !is_digit(tail[4]) || !is_digit(tail[5]))
            return std::nullopt;
        // +05:30 gives 5 * 60 + 30 = 330 minutes. The sign is applied afterwards, so -00:30 comes
        // out as -30.
        offset = ((tail[1] - '0') * 10 + (tail[2] - '0')) * 60 + (tail[4] - '0') * 10 + (tail[5] - '0');
        if (tail[0] == '-')
            offset = -offset;
    }
    // The instant is in UTC, so 10:00 with an offset of 330 is kept as 15:30.
    return OffsetDateTime{*instant + std::chrono::minutes(offset), offset};
}

std::optional<std::string> format_offset_datetime(const OffsetDateTime& time, std::string_view pattern)
{
    using namespace std::chrono;
    // Rounding down, not towards zero, gives times before 1970 the right day and a time of day
    // that is never negative.
    const auto day_point = floor<days>(time.wall);
    const year_month_day date{day_point};
    const hh_mm_ss clock{time.wall - day_point};
    const long long year = static_cast<int>(date.year());
    const unsigned month = static_cast<unsigned>(date.month());
    const unsigned day = static_cast<unsigned>(date.day());
    const long long hour = clock.hours().count();
    const long long minute = clock.minutes().count();
    const long long second = clock.seconds().count();
    const long long nanos = clock.subseconds().count();
    const unsigned weekday = std::chrono::weekday{day_point}.c_encoding();
    // 1 February is 31 days after 1 January, so it gives 32.
    const long long day_of_year = (day_point - sys_days{date.year() / January / 1}).count() + 1;
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const long long hour12 = hour % 12 == 0 ? 12 : hour % 12;

    std::string out;
    for (std::size_t pos = 0; pos < pattern.size(); ++pos) {
        if (pattern[pos] != '%') {
            out += pattern[pos];
            continue;
        }
        if (++pos >= pattern.size())
            return std::nullopt;
        Pad pad = Pad::Default;
        // One flag at most. The specifiers that write names, offsets or several parts accept it
        // without using it.
        if (pattern[pos] == '-' || pattern[pos] == '_' || pattern[pos] == '0') {
            pad = static_cast<Pad>(pattern[pos]);
            if (++pos >= pattern.size())
                return std::nullopt;
        }
        switch (pattern[pos]) {
        case 'Y': append_number(out, year, 4, '0', pad); break;
        case 'C': append_number(out, year / 100, 2, '0', pad); break;
        case 'y': append_number(out, year % 100, 2, '0', pad); break;
        case 'm': append_number(out, month, 2, '0', pad); break;
        case 'd': append_number(out, day, 2, '0', pad); break;
        case 'e': append_number(out, day, 2, ' ', pad); break;
        case 'H': append_number(out, hour, 2, '0', pad); break;
        case 'k': append_number(out, hour, 2, ' ', pad); break;
        case 'I': append_number(out, hour12, 2, '0', pad); break;
        case 'l': append_number(out, hour12, 2, ' ', pad); break;
        case 'M': append_number(out, minute, 2, '0', pad); break;
        case 'S': append_number(out, second, 2, '0', pad); break;
        case 'j': append_number(out, day_of_year, 3, '0', pad); break;
        // %u counts from Monday as 1 to Sunday as 7, while %w has Sunday as 0.
        case 'u': append_number(out, weekday == 0 ? 7 : weekday, 1, '0', pad); break;
        case 'w': append_number(out, weekday, 1, '0', pad); break;
        case 'p': out += hour < 12 ? "AM" : "PM"; break;
        case 'P': out += hour < 12 ? "am" : "pm"; break;
        case 'B': out += kMonths[month - 1]; break;
        case 'b':
        case 'h': out += kMonths[month - 1].substr(0, 3); break;
        case 'A': out += kWeekdays[weekday]; break;
        case 'a': out += kWeekdays[weekday].substr(0, 3); break;
        // The compound forms pass Pad::Default, so a flag does not change the width of their
        // parts.
        case 'F': {
            append_number(out, year, 4, '0', Pad::Default);
            out += '-';
            append_number(out, month, 2, '0', Pad::Default);
            out += '-';
            append_number(out, day, 2, '0', Pad::Default);
            break;
        }
        case 'D': {
            append_number(out, month, 2, '0', Pad::Default);
            out += '/';
            append_number(out, day, 2, '0', Pad::Default);
            out += '/';
            append_number(out, year % 100, 2, '0', Pad::Default);
            break;
        }
        case 'T':
        case 'R': {
            append_number(out, hour, 2, '0', Pad::Default);
            out += ':';
            append_number(out, minute, 2, '0', Pad::Default);
            if (pattern[pos] == 'T') {
                out += ':';
                append_number(out, second, 2, '0', Pad::Default);
            }
            break;
        }
        case 'r': {
            append_number(out, hour12, 2, '0', Pad::Default);
            out += ':';
            append_number(out, minute, 2, '0', Pad::Default);
            out += ':';
            append_number(out, second, 2, '0', Pad::Default);
            out += hour < 12 ? " AM" : " PM";
            break;
        }
        case 'z': append_offset(out, time.offset_minutes, false); break;
        case 'Z': append_offset(out, time.offset_minutes, true); break;
        case ':':
            if (pos + 1 >= pattern.size() || pattern[pos + 1] != 'z')
                return std::nullopt;
            ++pos;
            append_offset(out, time.offset_minutes, true);
            break;
        case 's': {
            // Removes the offset again to get UTC. Rounding down makes half a second before 1970
            // -1, not 0.
            auto utc = time.wall - minutes(time.offset_minutes);
            append_number(out, floor<seconds>(utc).time_since_epoch().count(), 1, '0', Pad::Default);
            break;
        }
        case 'f': append_fraction(out, nanos, 9); break;
        case '.': {
            if (pos + 1 < pattern.size() && pattern[pos + 1] == 'f') {
                ++pos;
                if (nanos != 0) {
                    out += '.';
                    // The shortest of 3, 6 or 9 digits that loses nothing: 500000000 gives .500,
                    // 250000 gives .000250 and 1500 gives .000001500.
                    int digits = nanos % 1000000 == 0 ? 3 : nanos % 1000 == 0 ? 6 : 9;
                    append_fraction(out, nanos, digits);
                }
                break;
            }
            if (pos + 2 >= pattern.size() || pattern[pos + 2] != 'f' ||
                (pattern[pos + 1] != '3' && pattern[pos + 1] != '6' && pattern[pos + 1] != '9'))
                return std::nullopt;
            out += '.';
            append_fraction(out, nanos, pattern[pos + 1] - '0');
            // Leaves pos on the final f; the loop's own step moves past it.
            pos += 2;
            break;
        }
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '%': out += '%'; break;
        // An unknown specifier rejects the whole pattern, and the text built so far is dropped.
        default: return std::nullopt;
        }
    }
    return out;
}

} // namespace ostrel

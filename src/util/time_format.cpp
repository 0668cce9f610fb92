/*
 * Formats UTC times as text and parses dated text back to UTC at nanosecond precision. The public
 * formatters split the time once with to_civil and join the date, time and fraction parts they
 * need. Both parsers run parse_with, which drives one DateTimeScanner from left to right and
 * returns the first failure; they differ only in how the UTC offset and the white space around it
 * are read. The fields are checked one at a time first, then the calendar date as a whole.
 */
#include "util/time_format.hpp"

#include <optional>
#include <string>

#include "util/white_space.hpp"

namespace ostrel {

namespace {

using namespace std::chrono;

struct CivilTime {
    int year;
    unsigned month, day, hour, minute, second;
    long long nanoseconds;
};

// Rounding down to the day, not toward zero, keeps the clock part non-negative before 1970: one
// second before the epoch gives 1969-12-31 and 23:59:59.
CivilTime to_civil(UtcTime time)
{
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss<nanoseconds> clock{time - day};
    return {static_cast<int>(date.year()), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
            static_cast<unsigned>(clock.hours().count()), static_cast<unsigned>(clock.minutes().count()),
            static_cast<unsigned>(clock.seconds().count()), static_cast<long long>(clock.subseconds().count())};
}

// `value` in `width` decimal digits, zeros first: what "%0<width>u" writes for a value that fits.
// The formats below write a time for every row the system stores, often many a call.
void append_digits(std::string& out, unsigned long long value, int width)
{
    // Room for the 20 digits of the largest 64-bit value; width must not exceed it.
    char digits[20];
    // Fills from the right, so 7 in width 2 gives "07"; a value too wide would lose its leading
    // digits.
    for (int index = width - 1; index >= 0; --index) {
        digits[index] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(digits, static_cast<std::size_t>(width));
}

std::string format_date_part(const CivilTime& civil)
{
    // A time in nanoseconds lies between the years 1677 and 2262: four digits, no sign.
    std::string out;
    out.reserve(10);
    append_digits(out, static_cast<unsigned>(civil.year), 4);
    out += '-';
    append_digits(out, civil.month, 2);
    out += '-';
    append_digits(out, civil.day, 2);
    return out;
}

std::string format_time_part(const CivilTime& civil)
{
    std::string out;
    out.reserve(8);
    append_digits(out, civil.hour, 2);
    out += ':';
    append_digits(out, civil.minute, 2);
    out += ':';
    append_digits(out, civil.second, 2);
    return out;
}

// ".120", ".123456", ".123456700" or nothing: the fewest of 0, 3, 6 and 9 digits that hold the
// fraction exactly.
std::string format_fraction(long long nanoseconds)
{
    if (nanoseconds == 0)
        return {};
    std::string out = ".";
    const auto value = static_cast<unsigned long long>(nanoseconds);
    // Zeros in front are part of the value: 5,000 ns is divided to 5 and written as ".000005".
    if (nanoseconds % 1'000'000 == 0)
        append_digits(out, value / 1'000'000, 3);
    else if (nanoseconds % 1'000 == 0)
        append_digits(out, value / 1'000, 6);
    else
        append_digits(out, value, 9);
    return out;
}

// Too short means the text ended where more was needed; out of range means good digits with a
// value the field refuses; impossible means that each field passed but the calendar has no such
// day.
constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kTooShort = "premature end of input";
constexpr std::string_view kTooLong = "trailing input";
constexpr std::string_view kOutOfRange = "input is out of range";
constexpr std::string_view kImpossible = "no possible date and time matching input";

// Reads the text through one shared position that moves past whatever a method accepts, so calls
// must follow the order of the grammar. A failure can leave the position inside a field, so the
// scan cannot be resumed after one. The text is viewed, not copied, and must outlive the scanner.
class DateTimeScanner {
public:
    explicit DateTimeScanner(std::string_view text) : m_text(text) {}

    Result<unsigned> digits(std::size_t count)
    {
        unsigned value = 0;
        // Exactly count digits, no fewer: in "2024-1-05" the month takes "1", meets "-" and fails
        // as invalid.
        for (std::size_t digit_idx = 0; digit_idx < count; ++digit_idx) {
            if (m_pos >= m_text.size())
                return fail(kTooShort);
            const char c = m_text[m_pos];
            if (c < '0' || c > '9')
                return fail(kInvalid);
            value = value * 10 + static_cast<unsigned>(c - '0');
            ++m_pos;
        }
        return value;
    }

    Result<void> literal(char expected)
    {
        if (m_pos >= m_text.size())
            return fail(kTooShort);
        if (m_text[m_pos] != expected)
            return fail(kInvalid);
        ++m_pos;
        return ok();
    }

    // A field whose value must lie in [low, high].
    Result<unsigned> field(std::size_t count, unsigned low, unsigned high)
    {
        const unsigned value = OSTREL_TRY(digits(count));
        if (value < low || value > high)
            return fail(kOutOfRange);
        return value;
    }

    // Nanoseconds of an optional fraction: "." and at least one digit; digits past the ninth
    // are read and ignored.
    Result<long long> fraction()
    {
        if (m_pos >= m_text.size() || m_text[m_pos] != '.')
            return 0LL;
        ++m_pos;
        long long value = 0;
        std::size_t count = 0;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
            // Extra digits are dropped, not rounded, which also keeps the value below 10^9.
            if (count < 9) {
                value = value * 10 + (m_text[m_pos] - '0');
                ++count;
            }
            ++m_pos;
        }
        if (count == 0)
            return fail(m_pos >= m_text.size() ? kTooShort : kInvalid);
        // ".5" has read 5 with one digit; eight more factors of ten make it 500,000,000 ns.
        for (; count < 9; ++count)
            value *= 10;
        return value;
    }

    // The trimmed rest is a suffix of the text, so its length gives the new position.
    void skip_white_space() { m_pos = m_text.size() - trim_start_white_space(m_text.substr(m_pos)).size(); }

    // The offset in seconds east of UTC.
    Result<int> offset()
    {
        const std::string_view rest = m_text.substr(m_pos);
        // "UTC" is tried in any letter case; the size test keeps the three reads inside the text.
        if (rest.size() >= 3) {
            auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
            if (upper(rest[0]) == 'U' && upper(rest[1]) == 'T' && upper(rest[2]) == 'C') {
                m_pos += 3;
                return 0;
            }
        }
        if (rest.empty())
            return fail(kTooShort);
        if (rest[0] == 'Z' || rest[0] == 'z') {
            ++m_pos;
            return 0;
        }
        bool negative = false;
        if (rest[0] == '+') {
            ++m_pos;
        } else if (rest[0] == '-') {
            negative = true;
            ++m_pos;
        } else if (rest.starts_with("\xE2\x88\x92")) { // U+2212 MINUS SIGN
            negative = true;
            m_pos += 3;
        } else {
            return fail(kInvalid);
        }
        const unsigned hours = OSTREL_TRY(digits(2));
        // Between hours and minutes any run of colons and white space passes, also none: "+0530",
        // "+05:30" and "+05 : 30" all give 19,800 seconds.
        while (m_pos < m_text.size()) {
            if (m_text[m_pos] == ':') {
                ++m_pos;
                continue;
            }
            const std::size_t space = white_space_length_at(m_text, m_pos);
            if (space == 0)
                break;
            m_pos += space;
        }
        // Minutes are required, so "+05" alone ends here.
        if (m_text.size() - m_pos < 2)
            return fail(kTooShort);
        const char tens = m_text[m_pos];
        const char ones = m_text[m_pos + 1];
        if (ones < '0' || ones > '9' || tens < '0' || tens > '9')
            return fail(kInvalid);
        // Comes after the digit test, so "6x" is reported as invalid and "60" as out of range.
        if (tens > '5')
            return fail(kOutOfRange);
        m_pos += 2;
        const int seconds = static_cast<int>(hours) * 3600 + ((tens - '0') * 10 + (ones - '0')) * 60;
        // digits(2) lets hours up to 99 through; this keeps the offset under a day, with 23:59
        // (86,340 seconds) the largest.
        if (seconds >= 86400)
            return fail(kOutOfRange);
        return negative ? -seconds : seconds;
    }

    // The strict offset: "Z", "z", or a sign, two-digit hours, ":" and two-digit minutes.
    Result<int> rfc3339_offset()
    {
        if (m_pos >= m_text.size())
            return fail(kTooShort);
        const char sign = m_text[m_pos];
        if (sign == 'Z' || sign == 'z') {
            ++m_pos;
            return 0;
        }
        if (sign != '+' && sign != '-')
            return fail(kInvalid);
        ++m_pos;
        // Both fields are bounded, so the total cannot reach a day and needs no check of its own.
        const unsigned hours = OSTREL_TRY(field(2, 0, 23));
        OSTREL_TRY_VOID(literal(':'));
        const unsigned minutes = OSTREL_TRY(field(2, 0, 59));
        const int seconds = static_cast<int>(hours * 3600 + minutes * 60);
        return sign == '-' ? -seconds : seconds;
    }

    Result<void> date_time_separator()
    {
        if (m_pos >= m_text.size())
            return fail(kTooShort);
        const char c = m_text[m_pos];
        if (c != 'T' && c != 't' && c != ' ')
            return fail(kInvalid);
        ++m_pos;
        return ok();
    }

    bool at_end() const { return m_pos >= m_text.size(); }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace

UtcTime now_utc() { return time_point_cast<nanoseconds>(system_clock::now()); }

// The fraction is dropped and no offset is written, so parse_datetime refuses this text as too
// short.
std::string format_sqlite_datetime(UtcTime time)
{
    const CivilTime civil = to_civil(time);
    return format_date_part(civil) + " " + format_time_part(civil);
}

std::string format_rfc3339(UtcTime time, UtcSuffix suffix)
{
    const CivilTime civil = to_civil(time);
    // A whole second has no fraction part, so the text's length varies with the time.
    return format_date_part(civil) + "T" + format_time_part(civil) + format_fraction(civil.nanoseconds)
        + (suffix == UtcSuffix::Z ? "Z" : "+00:00");
}

std::string format_utc_date(UtcTime time) { return format_date_part(to_civil(time)); }
std::string format_utc_time(UtcTime time) { return format_time_part(to_civil(time)); }

namespace {

enum class Grammar : std::uint8_t { Relaxed, Rfc3339 };

// White space is passed over only in the relaxed grammar and only around the offset; before the
// year it fails in both.
Result<UtcTime> parse_with(std::string_view text, Grammar grammar)
{
    DateTimeScanner scan(text);
    const unsigned year = OSTREL_TRY(scan.digits(4));
    OSTREL_TRY_VOID(scan.literal('-'));
    const unsigned month = OSTREL_TRY(scan.field(2, 1, 12));
    OSTREL_TRY_VOID(scan.literal('-'));
    const unsigned day = OSTREL_TRY(scan.field(2, 1, 31));
    OSTREL_TRY_VOID(scan.date_time_separator());
    const unsigned hour = OSTREL_TRY(scan.field(2, 0, 23));
    OSTREL_TRY_VOID(scan.literal(':'));
    const unsigned minute = OSTREL_TRY(scan.field(2, 0, 59));
    OSTREL_TRY_VOID(scan.literal(':'));
    const unsigned second = OSTREL_TRY(scan.field(2, 0, 60)); // 60: a leap second
    const long long nanos = OSTREL_TRY(scan.fraction());
    int offset_seconds = 0;
    if (grammar == Grammar::Rfc3339) {
        offset_seconds = OSTREL_TRY(scan.rfc3339_offset());
    } else {
        scan.skip_white_space();
        offset_seconds = OSTREL_TRY(scan.offset());
        scan.skip_white_space();
    }
    if (!scan.at_end())
        return fail(kTooLong);

    // The day field lets 31 through for every month; a date such as 2023-02-30 is refused here.
    const year_month_day date{std::chrono::year{static_cast<int>(year)}, std::chrono::month{month}, std::chrono::day{day}};
    if (!date.ok())
        return fail(kImpossible);
    // A second of 60 carries over in this sum: 23:59:60 becomes 00:00:00 of the next day.
    const UtcTime local = sys_days{date} + hours{hour} + minutes{minute} + seconds{second} + nanoseconds{nanos};
    // Offsets count east of UTC, so they are subtracted: 12:00 at +02:00 is 10:00 UTC, and a
    // negative offset moves the time later.
    return local - seconds{offset_seconds};
}

} // namespace

Result<UtcTime> parse_datetime(std::string_view text) { return parse_with(text, Grammar::Relaxed); }

Result<UtcTime> parse_rfc3339(std::string_view text) { return parse_with(text, Grammar::Rfc3339); }

} // namespace ostrel

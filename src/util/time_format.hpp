#pragma once

// The time stamp forms the system writes, and the one it reads back from files.
//
//   SQLite text          2025-03-14 09:26:53             what datetime('now') stores
//   RFC 3339, "+00:00"   2025-03-14T09:26:53.120+00:00   records, registries, document index
//   RFC 3339, "Z"        2025-03-14T09:26:53.120Z        document front matter
//
// Both RFC 3339 forms are UTC with seconds always present and a fraction of 3, 6 or 9 digits,
// the fewest that hold the instant exactly, only when it is not zero.

#include <chrono>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel {

// An instant in UTC with nanosecond precision.
using UtcTime = std::chrono::sys_time<std::chrono::nanoseconds>;

UtcTime now_utc();

enum class UtcSuffix : std::uint8_t { PlusZero, Z };

// "2025-03-14 09:26:53" (the fraction is dropped).
std::string format_sqlite_datetime(UtcTime time);

// "2025-03-14T09:26:53+00:00" or "2025-03-14T09:26:53Z", with the fraction rule above.
std::string format_rfc3339(UtcTime time, UtcSuffix suffix);

// "2025-03-14" and "09:26:53" of the instant in UTC.
std::string format_utc_date(UtcTime time);
std::string format_utc_time(UtcTime time);

// Reads a date and time with an offset, as written in files by people and programs:
// four-digit year, two-digit month and day joined by "-"; "T", "t" or a space; two-digit hours,
// minutes and seconds joined by ":", an optional fraction (digits beyond the ninth ignored);
// optional white space; then "Z", "z", "UTC" in any case, or a sign with two-digit hours and
// minutes with or without a colon; white space may follow. The instant is converted to UTC.
// Fails with one of: "input contains invalid characters", "premature end of input",
// "trailing input", "input is out of range", "no possible date and time matching input".
Result<UtcTime> parse_datetime(std::string_view text);

// Reads RFC 3339 text exactly: the date, "T", "t" or a space, the time with an optional
// fraction, and "Z", "z" or a sign with hours and minutes joined by ":"; nothing before or
// after. The instant is converted to UTC. Fails with the messages of parse_datetime.
Result<UtcTime> parse_rfc3339(std::string_view text);

} // namespace ostrel

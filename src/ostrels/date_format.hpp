#pragma once

// The recipe helper `date_format`: an RFC 3339 date-time kept in its own offset, written through
// a strftime-style pattern of our own.
//
// Specifiers: %Y %C %y %m %d %e %H %k %I %l %M %S %p %P %b %h %B %a %A %j %u %w %F %T %D %R %r
// %z %:z %Z (the offset as +hh:mm) %s (seconds since 1970) %f (nanoseconds, 9 digits) %.3f %.6f
// %.9f (a point and that many digits) %.f (a point and the digits the fraction needs, none when
// it is zero) %n %t %%. The numeric ones take the flags "-" (no padding), "_" (spaces) and "0"
// (zeros). Names are English.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "util/time_format.hpp"

namespace ostrel {

struct OffsetDateTime {
    // The wall-clock date and time in the text's own offset.
    std::chrono::sys_time<std::chrono::nanoseconds> wall{};
    int offset_minutes = 0;
};

// Reads RFC 3339 text exactly: date, "T", "t" or a space, the time with an optional fraction,
// and "Z", "z" or +hh:mm / -hh:mm; nothing before or after. A plain date or a time without an
// offset gives nothing.
std::optional<OffsetDateTime> parse_offset_datetime(std::string_view text);

// `pattern` with its specifiers filled in; nothing when it holds a specifier not listed above
// (or ends in a lone "%").
std::optional<std::string> format_offset_datetime(const OffsetDateTime& time, std::string_view pattern);

} // namespace ostrel

/*
 * Checks the writing and parsing of UTC times and the SHA-256 helpers for text, streamed parts and
 * files. Times are built with `at`, written in several forms and parsed back, with offsets turned
 * into UTC and refusals matched by their exact text. The hash tests compare known digests, then
 * use the one-shot digest as the measure for the streamed and file forms.
 */
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "util/content_hash.hpp"
#include "util/time_format.hpp"

namespace ostrel {
namespace {

using namespace std::chrono;

// Takes the fields as UTC and adds the nanoseconds on top, so 500000000 means half a second past
// `ss`.
UtcTime at(int y, unsigned m, unsigned d, int hh, int mm, int ss, long long nanos = 0)
{
    return sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss} + nanoseconds{nanos};
}

TEST(TimeFormat, WrittenForms)
{
    const UtcTime whole = at(2025, 3, 14, 9, 26, 53);
    // The fraction is cut, not rounded: 999 milliseconds past second 53 is still written as 53.
    EXPECT_EQ(format_sqlite_datetime(whole + milliseconds{999}), "2025-03-14 09:26:53");
    EXPECT_EQ(format_rfc3339(whole, UtcSuffix::PlusZero), "2025-03-14T09:26:53+00:00");
    EXPECT_EQ(format_rfc3339(whole, UtcSuffix::Z), "2025-03-14T09:26:53Z");
    // A fraction is written with three, six or nine digits, the fewest that lose nothing: 120 ms
    // gives `.120`, 123456 µs gives `.123456`, and 123456700 ns needs all nine. A zero fraction is
    // left out altogether.
    EXPECT_EQ(format_rfc3339(whole + milliseconds{120}, UtcSuffix::Z), "2025-03-14T09:26:53.120Z");
    EXPECT_EQ(format_rfc3339(whole + microseconds{123456}, UtcSuffix::PlusZero), "2025-03-14T09:26:53.123456+00:00");
    EXPECT_EQ(format_rfc3339(whole + nanoseconds{123456700}, UtcSuffix::Z), "2025-03-14T09:26:53.123456700Z");
    EXPECT_EQ(format_utc_date(whole), "2025-03-14");
    EXPECT_EQ(format_utc_time(whole), "09:26:53");
    // Every field at its narrowest and widest, near both ends of the times a nanosecond count holds.
    EXPECT_EQ(format_rfc3339(at(1678, 1, 1, 0, 0, 0, 1), UtcSuffix::Z), "1678-01-01T00:00:00.000000001Z");
    EXPECT_EQ(format_rfc3339(at(2261, 12, 31, 23, 59, 59, 999'999'000), UtcSuffix::Z), "2261-12-31T23:59:59.999999Z");
    EXPECT_EQ(format_rfc3339(at(1970, 1, 1, 0, 0, 0), UtcSuffix::PlusZero), "1970-01-01T00:00:00+00:00");
}

TEST(TimeFormat, ParseAccepts)
{
    struct Case {
        const char* text;
        UtcTime time;
    };
    // The offset is subtracted to reach UTC: 10:00 at +02:00 is 08:00, and 10:00 at -01:30 is
    // 11:30. This can carry over into the next year, as in the last row. Digits past the ninth are
    // dropped, so `.1234567899` gives 123456789 ns.
    const Case cases[] = {
        {"2024-01-15T10:00:00Z", at(2024, 1, 15, 10, 0, 0)},
        {"2024-01-15 10:00:00+02:00", at(2024, 1, 15, 8, 0, 0)},
        {"2024-01-15t10:00:00z", at(2024, 1, 15, 10, 0, 0)},
        {"2024-01-15T10:00:00 UTC ", at(2024, 1, 15, 10, 0, 0)},
        {"2024-01-15T10:00:00utc", at(2024, 1, 15, 10, 0, 0)},
        {"2024-01-15T10:00:00-0130", at(2024, 1, 15, 11, 30, 0)},
        {"2024-01-15T10:00:00.5+00:00", at(2024, 1, 15, 10, 0, 0, 500000000)},
        {"2024-01-15T10:00:00.1234567899Z", at(2024, 1, 15, 10, 0, 0, 123456789)},
        {"2024-12-31T23:30:00-01:00", at(2025, 1, 1, 0, 30, 0)},
    };
    for (const Case& c : cases) {
        auto time = parse_datetime(c.text);
        ASSERT_TRUE(time) << c.text << ": " << time.error().message();
        EXPECT_EQ(*time, c.time) << c.text;
    }
    auto round_trip = parse_datetime(format_rfc3339(at(2025, 3, 14, 9, 26, 53, 123456700), UtcSuffix::Z));
    EXPECT_EQ(*round_trip, at(2025, 3, 14, 9, 26, 53, 123456700));
}

TEST(TimeFormat, ParseRefusals)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // A time without an offset is refused as ending too early, not taken as UTC. Month 13, hour 24
    // and offset minute 60 are out of range on their own, while 29 February 2023 has every field
    // in range and fails only as a date.
    const Case cases[] = {
        {"2024-01-15", "premature end of input"},
        {"2024-01-15T10:00:00", "premature end of input"},
        {"2024-01-15T10:00", "premature end of input"},
        {"2024/01/15T10:00:00Z", "input contains invalid characters"},
        {"2024-01-15X10:00:00Z", "input contains invalid characters"},
        {"2024-01-15T10:00:00Q", "input contains invalid characters"},
        {"2024-01-15T10:00:00Z extra", "trailing input"},
        {"2024-13-15T10:00:00Z", "input is out of range"},
        {"2024-01-15T24:00:00Z", "input is out of range"},
        {"2024-01-15T10:00:00+01:60", "input is out of range"},
        {"2023-02-29T10:00:00Z", "no possible date and time matching input"},
        {"", "premature end of input"},
    };
    for (const Case& c : cases) {
        auto time = parse_datetime(c.text);
        ASSERT_FALSE(time) << c.text;
        EXPECT_EQ(time.error().message(), c.error) << c.text;
    }
}

TEST(ContentHash, Forms)
{
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(content_hash(""), "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_TRUE(is_content_hash(content_hash("x")));
    // The accepted form is the `sha256:` prefix with 64 lower-case hex digits; capitals, a short
    // digest and a bare digest are refused.
    EXPECT_FALSE(is_content_hash("sha256:BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
    EXPECT_FALSE(is_content_hash("sha256:ba78"));
    EXPECT_FALSE(is_content_hash(sha256_hex("x")));

    // Splitting the input between updates must not change the digest.
    Sha256 parts;
    parts.update("a");
    parts.update("bc");
    EXPECT_EQ(parts.finish_hex(), sha256_hex("abc"));
    EXPECT_EQ(parts.finish_hex(), sha256_hex("")); // starts over
}

TEST(ContentHash, Files)
{
    testing::TempDir dir;
    const std::string big(200'000, 'z');
    // The file's digest is measured against that of the same bytes held in memory.
    EXPECT_EQ(*sha256_file_hex(dir.write("big.bin", big)), sha256_hex(big));
    // A file that cannot be opened comes back as an error with the system's wording and number,
    // not as the digest of empty input.
    auto missing = sha256_file_hex(dir / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "No such file or directory (os error 2)");
}

} // namespace
} // namespace ostrel

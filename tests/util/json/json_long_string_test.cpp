#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "util/json/json_long_string.hpp"
#include "util/json/json_parse.hpp"

namespace ostrel::json {
namespace {

// `pattern` with its first "@" replaced by `padding`.
std::string with_padding(std::string_view pattern, const std::string& padding)
{
    std::string text(pattern);
    text.replace(text.find('@'), 1, padding);
    return text;
}

// A refusal of the short text as the long one must say it: a column past where the padding
// begins, on its line, is `moved` further on.
std::string moved_on(const std::string& refusal, std::string_view pattern, std::size_t moved)
{
    const std::size_t padding_at = pattern.find('@');
    const std::size_t line_break = pattern.rfind('\n', padding_at);
    const std::size_t line_start = line_break == std::string_view::npos ? 0 : line_break + 1;
    const auto line = std::count(pattern.begin(), pattern.begin() + static_cast<std::ptrdiff_t>(padding_at), '\n') + 1;
    const std::string padding_line = " at line " + std::to_string(line) + " column ";
    const std::size_t column_at = refusal.rfind(padding_line);
    if (column_at == std::string::npos)
        return refusal;
    std::size_t column = 0;
    std::from_chars(refusal.data() + column_at + padding_line.size(), refusal.data() + refusal.size(), column);
    if (column <= padding_at - line_start)
        return refusal;
    return refusal.substr(0, column_at + padding_line.size()) + std::to_string(column + moved);
}

// A string long enough to be read past the parser's lexer is read as that lexer reads a short
// one: the same value, or the same refusal, found at the same place (a long string leaves the
// parser's count of what it read behind, which the positions of every later fault must add back).
// So too where its raw text goes back to the system as it is decoded (past a MiB, a hand-back).
TEST(JsonLongString, IsReadAsTheParserReadsAShortOne)
{
    const std::string short_padding(16, 'x');
    const std::string kept_padding = std::string(kLongStringBytes, 'x') + "\xC3\xA9";
    const std::string released_padding = std::string(1024 * 1024 + 8192, 'x') + "\xC3\xA9";
    const char* const patterns[] = {
        // Read whole, with every escape and characters of two to four bytes.
        R"("@")",
        R"({"content":"@","n":1})",
        R"({"@":[1,"x"]})",
        "{\"a\":\"@\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u00e9\\u00C9 \\u20ac \\ud83d\\ude42 \\u0000 \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82\"}",
        "[\"@\",\"@\",\"\\\\\"]",
        // Faults inside the string: the parser reads it and names them.
        R"("@\q")",
        R"("@\ud800")",
        R"("@\ud800x")",
        R"("@\ud800\u0041")",
        R"("@\udc00")",
        R"("@\u12")",
        R"("@\u12G4")",
        "\"@\x01\"",
        "\"@\xC0\x80\"",
        "\"@\xED\xA0\x80\"",
        "\"@\xF4\x90\x80\x80\"",
        "\"@\xE2\x82\"",
        "\"@\xFF\"",
        R"("@)",
        R"("@\)",
        R"("@\")",
        // Faults after it, and a fault at its opening quote.
        R"({"a":"@" "b"})",
        R"(["@",])",
        R"({"a":"@")",
        R"("@"x)",
        R"(["@" 1])",
        R"({"a":"@",)",
        R"(1"@")",
        R"([t"@"])",
        R"({"a":"@","a":1})",
        "[\"@\",\n 1 2]",
        "[\n \"@\" 1]",
    };
    for (const char* pattern : patterns) {
        SCOPED_TRACE(pattern);
        const std::string short_text = with_padding(pattern, short_padding);
        const auto short_read = parse_strict_ordered(short_text);
        for (const TextAfterwards afterwards : {TextAfterwards::Kept, TextAfterwards::Released}) {
            const std::string& long_padding = afterwards == TextAfterwards::Kept ? kept_padding : released_padding;
            std::string text = with_padding(pattern, long_padding);
            const auto expected = short_read ? nlohmann::ordered_json::parse(text) : nlohmann::ordered_json();
            const auto long_read = parse_strict_ordered(text, DuplicateKeys::Refuse, ByteArrays::AsNumbers, afterwards);
            ASSERT_EQ(short_read.has_value(), long_read.has_value()) << (long_read ? short_read : long_read).error().message();
            if (long_read)
                EXPECT_EQ(*long_read, expected);
            else
                EXPECT_EQ(long_read.error().message(), moved_on(short_read.error().message(), pattern, long_padding.size() - short_padding.size()));
        }
    }
}

TEST(JsonLongString, ArraysReadAsBytesKeepALongStringBesideTheirNumbers)
{
    const std::string text = R"({"a":[1,2,")" + std::string(kLongStringBytes, 'y') + R"("],"b":[3,4]})";
    const auto read = parse_strict_ordered(text, DuplicateKeys::Refuse, ByteArrays::AsBinary);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ((*read)["a"], nlohmann::ordered_json::parse(text)["a"]);
    EXPECT_TRUE((*read)["b"].is_binary());
}

} // namespace
} // namespace ostrel::json

/*
 * Runs contexts through deserialize_execution_context and build_template_data and checks the exact
 * result. The first test is a table: a helper parses each JSON text, decodes it, builds the
 * template data and returns one string, so accepted and refused contexts are compared in the same
 * way. The second test starts from an empty object instead of text and checks the values filled in
 * from the clock and the defaults when the whole meta is absent.
 */
#include <string>

#include <gtest/gtest.h>

#include "ostrels/execution_context.hpp"
#include "util/json/json_parse.hpp"

namespace ostrel {
namespace {

// Has no outer braces, so a case can splice it in as the last member of an object, after a comma.
// "d" and "t" are no real date or time: they come out unchanged, which shows that both fields are
// taken as received and not derived from `now`.
const std::string kMeta = R"("meta":{"now":"2024-05-01T08:00:00Z","now_date":"d","now_time":"t"})";
// The same meta as it is written out: keys sorted, and the four strings the input left out present
// as "". An absent language is "" here, but "en" when the whole meta is absent.
const std::string kMetaData =
    R"("meta":{"app_version":"","language":"","model":"","now":"2024-05-01T08:00:00Z","now_date":"d","now_time":"t","provider":""})";

// The template data of the context in `text`, compact, or "refused: <reason>".
std::string data_of(const std::string& text)
{
    auto value = json::parse_strict_ordered(text);
    // ASSERT_TRUE needs a function that returns void, so this check only records the failure. The
    // early return below keeps an empty result from being dereferenced.
    EXPECT_TRUE(value) << text;
    if (!value)
        return "";
    auto context = deserialize_execution_context(*value);
    // The prefix cannot be confused with template data, whose dump starts with a brace.
    if (!context)
        return "refused: " + context.error().message();
    auto data = build_template_data(*context);
    EXPECT_TRUE(data);
    return data->dump();
}

TEST(ExecutionContext, ReaderAndTemplateData)
{
    struct Case {
        std::string context;
        std::string expected;
    };
    // Results are compared as text, so key order counts at every depth: `z`, `a` comes out as `a`,
    // `z`, also for objects inside lists. Instants are written in UTC: 10:00:00+02:00 less two
    // hours is 08:00:00Z, so that case can share the expected meta, and a fraction of .5 becomes
    // .500. In the array form five elements pass, although the refusal for two speaks of 6, since
    // the last may be left out; seven are refused.
    const Case cases[] = {
        // Defaults, and key order of the data whatever the order received.
        {"{" + kMeta + "}", R"({"content":"",)" + kMetaData + R"(,"variables":{}})"},
        {R"({"variables":{"z":1,"a":{"y":2,"b":[{"d":1,"c":2}]}},"content":"x",)" + kMeta + "}",
         R"({"content":"x",)" + kMetaData + R"(,"variables":{"a":{"b":[{"c":2,"d":1}],"y":2},"z":1}})"},
        // Document: required id and title, defaults, unknown keys dropped, language only when present.
        {R"({"document":{"id":"d1","title":"T","summary":"s","nodes":[]},)" + kMeta + "}",
         R"({"content":"","document":{"id":"d1","tags":[],"title":"T","word_count":0},)" + kMetaData + R"(,"variables":{}})"},
        {R"({"document":{"id":"d1","title":"T","word_count":12,"tags":["a"],"language":"pl"},)" + kMeta + "}",
         R"({"content":"","document":{"id":"d1","language":"pl","tags":["a"],"title":"T","word_count":12},)" + kMetaData +
             R"(,"variables":{}})"},
        {R"({"document":{"id":"d1","title":"T","language":null},"chat":null,"playbook_path":null,)" + kMeta + "}",
         R"({"content":"","document":{"id":"d1","tags":[],"title":"T","word_count":0},)" + kMetaData + R"(,"variables":{}})"},
        {R"({"document":{},)" + kMeta + "}", "refused: missing field `id`"},
        {R"({"document":{"id":"d","title":"T","word_count":-1},)" + kMeta + "}", "refused: invalid value: integer `-1`, expected u64"},
        {R"({"document":{"id":"d","title":"T","word_count":12.5},)" + kMeta + "}",
         "refused: invalid type: floating point `12.5`, expected u64"},
        {R"({"document":{"id":"d","title":"T","word_count":"12"},)" + kMeta + "}",
         "refused: invalid type: string \"12\", expected u64"},
        {R"({"document":{"id":"d","title":"T","tags":"a"},)" + kMeta + "}", "refused: invalid type: string \"a\", expected a sequence"},
        // Chat: every field may be absent; all four are written.
        {R"({"chat":{},)" + kMeta + "}",
         R"({"chat":{"history":"","last_message":"","message_count":0,"messages":[]},"content":"",)" + kMetaData + R"(,"variables":{}})"},
        {R"({"chat":{"messages":[{"role":"user","content":"hi"}],"message_count":7},)" + kMeta + "}",
         R"({"chat":{"history":"","last_message":"","message_count":7,"messages":[{"content":"hi","role":"user"}]},"content":"",)" +
             kMetaData + R"(,"variables":{}})"},
        {R"({"chat":{"messages":[{"content":"hi"}]},)" + kMeta + "}", "refused: missing field `role`"},
        // Null refuses the fields that are not optional.
        {R"({"content":null,)" + kMeta + "}", "refused: invalid type: null, expected a string"},
        {R"({"variables":null,)" + kMeta + "}", "refused: invalid type: null, expected a map"},
        {R"({"meta":null})", "refused: invalid type: null, expected struct MetaContext"},
        {R"({"meta":{}})", "refused: missing field `now`"},
        {R"({"meta":{"now":"2024-05-01T08:00:00Z","now_date":"d"}})", "refused: missing field `now_time`"},
        // The relaxed date-time: separators, offsets, fractions, "UTC".
        {R"({"meta":{"now":"2024-05-01 10:00:00+02:00","now_date":"d","now_time":"t"}})",
         R"({"content":"",)" + kMetaData + R"(,"variables":{}})"},
        {R"({"meta":{"now":"2024-05-01t08:00:00 utc ","now_date":"d","now_time":"t"}})",
         R"({"content":"",)" + kMetaData + R"(,"variables":{}})"},
        {R"({"meta":{"now":"2024-05-01T10:00:00.5Z","now_date":"d","now_time":"t"}})",
         R"({"content":"","meta":{"app_version":"","language":"","model":"","now":"2024-05-01T10:00:00.500Z","now_date":"d","now_time":"t","provider":""},"variables":{}})"},
        {R"({"meta":{"now":"2024-05-01","now_date":"d","now_time":"t"}})", "refused: premature end of input"},
        // playbook_path is kept but never written.
        {R"({"playbook_path":"/p/book.md",)" + kMeta + "}", R"({"content":"",)" + kMetaData + R"(,"variables":{}})"},
        // The array form: fields in order; document and chat required there.
        {R"(["x",{},null,null,{"now":"2024-05-01T08:00:00Z","now_date":"d","now_time":"t"}])",
         R"({"content":"x",)" + kMetaData + R"(,"variables":{}})"},
        {R"(["x",{}])", "refused: invalid length 2, expected struct ExecutionContext with 6 elements"},
        {R"(["x",{},null,null,{"now":"2024-05-01T08:00:00Z","now_date":"d","now_time":"t"},null,1])", "refused: invalid length 7, expected fewer elements in array"},
        {R"("text")", "refused: invalid type: string \"text\", expected struct ExecutionContext"},
    };
    // EXPECT_EQ lets the remaining cases run after a mismatch, and the streamed context tells
    // which one failed.
    for (const auto& one : cases)
        EXPECT_EQ(data_of(one.context), one.expected) << one.context;
}

// Absent and empty differ: a context without meta is accepted and gets defaults, while `"meta":{}`
// is refused in the table above for its missing `now`.
TEST(ExecutionContext, MissingMetaTakesTheCurrentTimes)
{
    // Read before decoding, so it is a lower bound for the instant the decoder takes from the
    // clock.
    auto before = now_utc();
    auto context = deserialize_execution_context(nlohmann::ordered_json::object());
    ASSERT_TRUE(context);
    const auto& meta = context->meta;
    EXPECT_GE(meta.now, before);
    EXPECT_EQ(meta.language, "en");
    EXPECT_EQ(meta.provider, "");
    EXPECT_EQ(meta.model, "");
    // These defaults are literals, so a change of the default version or language has to be made
    // here too.
    EXPECT_EQ(meta.app_version, "1.6.1");
    // The local date and time of that instant.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(meta.now));
    // localtime_r fills this caller-owned struct using the process's time zone, so the expected
    // texts follow the zone of the machine that runs the test.
    std::tm local{};
    ::localtime_r(&seconds, &local);
    // Both texts fit with their terminating null: the date takes 10 + 1 characters and the time 8
    // + 1. strftime leaves the buffer unspecified when the result does not fit.
    char date[16], time[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    // Expected from meta.now itself, not from a second clock reading, so a second or a midnight
    // passing in between cannot break the comparison.
    EXPECT_EQ(meta.now_date, date);
    EXPECT_EQ(meta.now_time, time);

    auto data = build_template_data(*context);
    ASSERT_TRUE(data);
    EXPECT_EQ((*data)["meta"]["now"], format_rfc3339(meta.now, UtcSuffix::Z));
    // The check above relies on the same formatter for its expected value; this one pins the
    // suffix without it.
    EXPECT_TRUE((*data)["meta"]["now"].get<std::string>().ends_with("Z"));
}

} // namespace
} // namespace ostrel

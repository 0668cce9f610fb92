/*
 * Checks the repair of tool input in which an array or object arrives written out as a JSON
 * string: the schema decides which members may be parsed, and everything else must come back
 * unchanged.
 */
#include <gtest/gtest.h>

#include "chat_tools/tool_input_coercion.hpp"
#include "support/log_capture.hpp"

namespace ostrel::chat_tools {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Each member stands for one case: operations and options can be coerced, name and count cannot,
// and list has an array of types, which matches no single kind. Inside options, "other" is
// undeclared and so stays a string.
const json kSchema = json::parse(R"({
  "type": "object",
  "properties": {
    "operations": {"type": "array", "items": {"type": "object"}},
    "options": {"type": "object", "properties": {"inner": {"type": "object"}, "list": {"type": ["array", "null"]}}},
    "name": {"type": "string"},
    "count": {"type": "integer"}
  }
})");

TEST(CoerceStringifiedValues, Cases)
{
    // Where nothing may be coerced, expected repeats input and logged is false.
    struct Row {
        const char* name;
        const char* input;
        const char* expected;
        bool logged;
    };
    const Row rows[] = {
        {"array written out", R"({"operations":" [{\"action\":\"replace\"},{\"b\":1}] "})",
         R"({"operations":[{"action":"replace"},{"b":1}]})", true},
        {"unfinished array stays", R"({"operations":"[{\"a\":1}"})", R"({"operations":"[{\"a\":1}"})", false},
        {"object where an array is wanted stays", R"({"operations":"{\"a\":1}"})", R"({"operations":"{\"a\":1}"})",
         false},
        {"trailing text stays", R"({"operations":"[] x"})", R"({"operations":"[] x"})", false},
        {"string and number schemas change nothing", R"({"name":"[1]","count":"5"})", R"({"name":"[1]","count":"5"})",
         false},
        {"arrays are not entered", R"({"operations":["{\"a\":1}"]})", R"({"operations":["{\"a\":1}"]})", false},
        {"nested objects, member by member", R"({"options":{"inner":"{\"z\":1,\"a\":2}","other":"{}"}})",
         R"({"options":{"inner":{"z":1,"a":2},"other":"{}"}})", true},
        {"a list of types gives no coercion", R"({"options":{"list":"[1]"}})", R"({"options":{"list":"[1]"}})", false},
        {"unknown members kept in place", R"({"x":"[1]","operations":"[]"})", R"({"x":"[1]","operations":[]})", true},
        {"a top-level string is not parsed", R"("[1]")", R"("[1]")", false},
    };
    for (const auto& row : rows) {
        // A new capture for each row, so a message from an earlier row cannot satisfy this one.
        testing::LogCapture log;
        const auto coerced = coerce_stringified_values(ordered_json::parse(row.input), kSchema);
        // Comparing the dumps of ordered_json makes member order count: the parsed inner object
        // must keep z before a.
        EXPECT_EQ(coerced.dump(), ordered_json::parse(row.expected).dump()) << row.name;
        EXPECT_EQ(log.contains("ostrel_lib::tools::validation: [Validation] Coerced stringified "), row.logged) << row.name;
    }
}

TEST(CoerceStringifiedValues, LogNamesTheKind)
{
    testing::LogCapture log;
    coerce_stringified_values(ordered_json::parse(R"({"operations":"[]","options":"{}"})"), kSchema);
    EXPECT_TRUE(log.contains("[Validation] Coerced stringified array from string"));
    EXPECT_TRUE(log.contains("[Validation] Coerced stringified object from string"));
    // A schema that is not an object gives no guidance, so the value comes back as it was.
    EXPECT_EQ(coerce_stringified_values(ordered_json("x"), json("not a schema")), ordered_json("x"));
}

} // namespace
} // namespace ostrel::chat_tools

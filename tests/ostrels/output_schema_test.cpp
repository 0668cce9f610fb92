/*
 * Checks the response formats and schemas built for the output types, and the JSON objects made
 * from SQL rows. Most formats are gathered as named blocks in one text and compared with a golden
 * file. The other tests pin relations between schemas by removing the one expected difference and
 * requiring the rest to be equal.
 */
#include <string>

#include <gtest/gtest.h>

#include "golden_file.hpp"
#include "ostrels/output_schema.hpp"

namespace ostrel {
namespace {

// "none" stands for no format at all; a JSON string of that word would be dumped with quotes, so
// the two stay distinct.
std::string compact(const std::optional<nlohmann::json>& format) { return format ? format->dump() : "none"; }

TEST(OutputSchema, ResponseFormatsGolden)
{
    // The doubled braces matter: {{"type", "string"}} is an object with one member, while {"type",
    // "string"} would be an array of two strings.
    const nlohmann::json own_schema = {{"type", "object"}, {"properties", {{"b", {{"type", "string"}}}}}};
    OutputConfig traffic_light_with_clauses{OutputType::TrafficLight, std::nullopt, true};
    OutputConfig json_with_schema{OutputType::Json, own_schema, false};
    OutputConfig annotations_with_clauses{OutputType::Annotations, std::nullopt, true};

    std::string out;
    // Each block is a "# name" line and a value line. The blocks follow the order of the calls, so
    // moving or renaming one changes the golden file.
    auto add = [&out](const std::string& name, const std::string& value) { out += "# " + name + "\n" + value + "\n"; };
    // The index is cast to the enumeration, so kOutputTypeNames must list the names in the order
    // of the enumeration's values. A name added there gets its block without a change here.
    for (std::size_t type_idx = 0; type_idx < kOutputTypeNames.size(); ++type_idx)
        add(std::string(kOutputTypeNames[type_idx]),
            compact(response_format_for_output(static_cast<OutputType>(type_idx), std::nullopt)));
    add("json with the recipe's schema", compact(response_format_for_output(OutputType::Json, own_schema)));
    add("json with a schema that is no object",
        compact(response_format_for_output(OutputType::Json, nlohmann::json::array({1, "two"}))));
    add("list ignores a schema", compact(response_format_for_output(OutputType::List, own_schema)));
    add("whole document: traffic_light with missing clauses",
        compact(response_format_with_missing_clauses(traffic_light_with_clauses)));
    add("whole document: traffic_light without", compact(response_format_with_missing_clauses({OutputType::TrafficLight})));
    add("whole document: json with a schema", compact(response_format_with_missing_clauses(json_with_schema)));
    add("whole document: annotations with missing clauses",
        compact(response_format_with_missing_clauses(annotations_with_clauses)));
    add("whole document: text", compact(response_format_with_missing_clauses({})));
    // A repeated id and, below, an empty list are the edge cases of the ids' enum.
    add("playbook findings of p01, p02, p01", playbook_findings_schema({"p01", "p02", "p01"}).dump());
    add("playbook findings of no ids", playbook_findings_schema({}).dump());
    // With OSTREL_UPDATE_GOLDEN set this rewrites the file and compares nothing; the exact checks
    // below still run then.
    testing::expect_golden("response_formats.txt", out);

    // The one wrapper whose text is fixed exactly.
    EXPECT_EQ(compact(response_format_for_output(OutputType::List, std::nullopt)),
              R"({"json_schema":{"name":"list","schema":{"items":{"type":"string"},"type":"array"}},"type":"json_schema"})");
    EXPECT_EQ(compact(response_format_for_output(OutputType::Json, std::nullopt)), R"({"type":"json_object"})");
}

TEST(OutputSchema, FindingsSchemaChangesOnlyThePosition)
{
    nlohmann::json limited = playbook_findings_schema({"p01", "p02"});
    nlohmann::json plain = *response_format_for_output(OutputType::PlaybookVerdicts, std::nullopt);
    const nlohmann::json::json_pointer position("/json_schema/schema/properties/findings/items/properties/position");
    EXPECT_EQ(limited[position], (nlohmann::json{{"enum", {"p01", "p02"}}, {"type", "string"}}));
    EXPECT_EQ(plain[position], (nlohmann::json{{"type", "string"}}));
    // Overwrites the single known difference, so the equality below proves that nothing else
    // differs.
    limited[position] = plain[position];
    EXPECT_EQ(limited, plain);
}

TEST(OutputSchema, SchemaTextsParseAndBadTextFallsBack)
{
    // parse_schema_text turns bad text into a plain object schema without an error, as checked
    // below, so a typo in one of these constants would otherwise go unnoticed.
    for (std::string_view text : {kListSchemaText, kAnnotationsSchemaText, kTrafficLightSchemaText,
                                  kTrafficLightMissingClausesSchemaText, kPlaybookFindingsSchemaText})
        EXPECT_TRUE(nlohmann::json::accept(text)) << text;
    EXPECT_EQ(parse_schema_text("{not json"), (nlohmann::json{{"type", "object"}}));
    // The traffic-light schema with missing clauses is the plain one plus that member.
    nlohmann::json with = parse_schema_text(kTrafficLightMissingClausesSchemaText);
    nlohmann::json without = parse_schema_text(kTrafficLightSchemaText);
    with["properties"].erase("missing_clauses");
    // Array elements are erased by index, so this holds only while `missing_clauses` is the fourth
    // required name.
    with["required"].erase(3);
    EXPECT_EQ(with, without);
}

TEST(OutputSchema, RowsBecomeObjectsWithSortedKeys)
{
    EXPECT_TRUE(rows_to_json_values({}).empty());
    // The columns are given out of order and the rows differ in columns and value types. A null
    // column stays in its object as null.
    std::vector<SqlResultRow> rows = {
        {{"b", 2}, {"a", "x"}, {"z", nullptr}},
        {{"b", 1.5}, {"a", nlohmann::json::array()}},
    };
    std::vector<std::string> texts;
    for (const nlohmann::json& value : rows_to_json_values(rows))
        texts.push_back(value.dump());
    // Dumps are stricter than values: 2 and 2.0 are equal as JSON values but print differently.
    EXPECT_EQ(texts, (std::vector<std::string>{R"({"a":"x","b":2,"z":null})", R"({"a":[],"b":1.5})"}));
}

} // namespace
} // namespace ostrel

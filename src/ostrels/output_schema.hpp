#pragma once

// The structured-output schemas a model is asked to answer in, the response formats that carry
// them in a model request, and the JSON objects of an SQL recipe's result rows.
//
// A response format is one of:
//   {"json_schema":{"name":"list","schema":{...}},"type":"json_schema"}   a schema wrapper
//   {"type":"json_object"}                                               the plain JSON mode
//   none                                                                 no response format
// Every value built here is a free JSON value, so the members of each object stand in ascending
// byte order of their keys. Nothing is cached: each call parses its schema text anew and gives a
// new value. None of these fails.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "ostrels/output_config.hpp"

namespace ostrel {

// The built-in schema texts.
extern const std::string_view kListSchemaText;
extern const std::string_view kAnnotationsSchemaText;
extern const std::string_view kTrafficLightSchemaText;
extern const std::string_view kTrafficLightMissingClausesSchemaText;
extern const std::string_view kPlaybookFindingsSchemaText;

// The value of a schema text; a text that is not JSON gives {"type":"object"}.
nlohmann::json parse_schema_text(std::string_view text);

// {"json_schema":{"name":name,"schema":schema},"type":"json_schema"}.
nlohmann::json wrap_response_format(std::string name, nlohmann::json schema);

// The response format of an output type: none for `text`; the built-in schema wrapped under the
// type's name for `traffic_light`, `annotations`, `list` and `playbook_verdicts` (its
// `position` a plain string); for `json` the recipe's own `schema` unchanged under the name
// "ostrel_json", or the plain JSON mode without one. `schema` is ignored for the other types.
std::optional<nlohmann::json> response_format_for_output(OutputType type, const std::optional<nlohmann::json>& schema);

// The response format for a whole document sent in one call: the traffic-light schema with
// `missing_clauses` (still named "traffic_light") when the type is `traffic_light` and
// `missing_clauses` is set; otherwise response_format_for_output without the recipe's schema,
// so a `json` recipe gets the plain JSON mode here.
std::optional<nlohmann::json> response_format_with_missing_clauses(const OutputConfig& output);

// The findings schema of one playbook map call, wrapped as "playbook_verdicts", with `position`
// limited to the call's ids in the given order (repeats kept, an empty list an empty enum).
nlohmann::json playbook_findings_schema(const std::vector<std::string>& position_ids);

// One result row of the read-only SQL engine: column name to value, in no column order. Of two
// columns of one name the row holds the later.
using SqlResultRow = std::unordered_map<std::string, nlohmann::json>;

// One JSON object per row, in row order, members in ascending byte order of the column names.
std::vector<nlohmann::json> rows_to_json_values(const std::vector<SqlResultRow>& rows);

} // namespace ostrel

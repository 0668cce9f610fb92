#pragma once

// A recipe whose engine is `sql`, run without a model: its template renders to one SQL query, the
// query runs read-only (readonly_sql_run.hpp), and the rows are shaped by the recipe's output type:
//   text                            {"content": "1. a | b\n2. c | d", "type": "text"}
//   list                            {"items": ["a", "c"], "type": "list"}
//   json, traffic_light, annotations, playbook_verdicts
//                                   {"data": [{"col": value, ...}, ...], "type": "json"}
// Every object's keys are in ascending byte order. Nothing is written and no state is kept.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "database/database.hpp"
#include "ostrels/execution_context.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "sql_engine/readonly_sql_run.hpp"
#include "util/result.hpp"

namespace ostrel {

// The rows as numbered lines, "N. " then the row's cells in column order joined by " | ": a text
// as it is, any other value as its JSON text ("42", "null"). Lines joined by "\n", none after the
// last; no header, nothing escaped.
std::string sql_text_content(const SqlQueryResult& result);

// The first column's value of every row: a text as it is, any other value as its JSON text with
// leading and trailing double quotes removed. Empty when the query has no columns.
std::vector<std::string> sql_list_items(const SqlQueryResult& result);

// The rows as a JSON array of their objects (keys in ascending byte order). The rows are taken
// over, so a large answer is not held twice.
nlohmann::ordered_json rows_to_json_values(std::vector<SqlRow> rows);

// The body of `execute_ostrel_sql`. Fails, in this order, with the lookup's "Ostrel not found:
// <id>", "Ostrel '<id>' is not SQL engine type", the template data's error, "Failed to render
// template string", or the query's error text.
Result<nlohmann::ordered_json> execute_ostrel_sql_command(std::string_view id, const ExecutionContext& context,
                                                          const Database& database, const OstrelRegistry& registry,
                                                          const SqlRunLimits& limits = {});

} // namespace ostrel

#pragma once

// The run of a recipe's SQL query against the main database, read-only.
//
// A query passes the static check and has its named parameters bound (both before the database
// is touched), then runs on a connection of its own, opened read-only on the main database file
// for this one query and closed after it. On that connection "PRAGMA query_only" is on, SQLite's
// defensive mode is set and the authorizer admits only reading the three allowed tables. The
// shared connection of the application is never used: a failed or refused query cannot leave it
// read-only or with an authorizer, and other users of the database do not wait for a recipe
// query (in WAL mode a reader and the writer do not block each other).
//
// A query stops when it would give more rows than `max_rows`, when its answer would hold more
// than `max_answer_bytes`, or when it runs longer than `max_duration`; each limit fails the run
// with a "Database error: ..." text that names it. The time limit holds inside a statement too:
// a watchdog interrupts SQLite at the deadline (and a progress handler checks the clock between
// steps), and no single value may grow past the byte limit, so one function call can neither
// hold gigabytes nor outrun the clock for long.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "database/database.hpp"
#include "ostrels/execution_context.hpp"
#include "sql_engine/sql_engine_error.hpp"
#include "util/result.hpp"

namespace ostrel {

// One row: a JSON object with each distinct column name and its value (of two equally named
// columns, the later one's), the names in ascending byte order, as rows are written.
using SqlRow = nlohmann::ordered_json;

struct SqlQueryResult {
    // The statement's result column names in order, as SQLite names them, duplicates kept.
    std::vector<std::string> columns;
    std::vector<SqlRow> rows;
};

struct SqlRunLimits {
    std::size_t max_rows = 10'000;
    std::chrono::milliseconds max_duration{5'000};
    // The answer's column names and values as they are held: a text's bytes, 8 for any other
    // value. A bound value larger than this (a long document's content) can still be bound and
    // read; only the answer is held to it.
    std::size_t max_answer_bytes = 8 * 1024 * 1024;
};

// Checks `sql`, binds its parameters from `context` and runs it on a read-only connection of its
// own to `database_file`. Column values map to JSON as INTEGER to an integer, REAL to a number
// (NaN and the infinities to null), TEXT to a string (null when it is not UTF-8), BLOB and NULL to
// null. Fails with the SqlEngineError of the first failing step: the check, the parameters, then
// DatabaseError for opening, preparing (one statement only: a second one is refused unprepared),
// binding (the placeholders must be exactly the bound ones), stepping and the two limits. A
// DatabaseError while the authorizer has refused a table becomes TableNotAllowed of that table.
SqlResult<SqlQueryResult> execute_readonly_sql(const std::filesystem::path& database_file, std::string_view sql,
                                               const ExecutionContext& context, const SqlRunLimits& limits = {});

// execute_readonly_sql on the file of `database`, its error as the sentence the page shows.
Result<SqlQueryResult> run_readonly_sql(const Database& database, std::string_view sql,
                                        const ExecutionContext& context, const SqlRunLimits& limits = {});

} // namespace ostrel

#include "sql_engine/readonly_sql_run.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>
#include <variant>

#include "database/connection.hpp"
#include "database/sqlite_error.hpp"
#include "sql_engine/named_parameters.hpp"
#include "sql_engine/query_watchdog.hpp"
#include "sql_engine/sql_authorizer.hpp"
#include "sql_engine/sql_statement_check.hpp"
#include "sqlite3.h"
#include "util/counted_words.hpp"
#include "util/str_cat.hpp"
#include "util/utf8.hpp"

namespace ostrel {

namespace {

using Clock = std::chrono::steady_clock;

// SQLite calls the progress handler after about this many virtual machine steps: often enough that
// a runaway query stops within a fraction of a millisecond after its deadline, rarely enough that
// reading the clock costs nothing measurable.
constexpr int k_progress_interval = 1000;

// The names of the database's tables and views, as one JSON array, for the authorizer.
constexpr std::string_view k_schema_tables =
    "SELECT json_group_array(name) FROM (SELECT name FROM main.sqlite_schema WHERE type IN ('table', 'view') "
    "UNION ALL SELECT name FROM temp.sqlite_schema WHERE type IN ('table', 'view'))";

// A reader waits this long for the rare lock a WAL reader can meet (a checkpoint restarting the log).
constexpr int k_busy_timeout_ms = 1000;

int stop_after_deadline(void* context)
{
    auto* deadline = static_cast<QueryDeadline*>(context);
    if (!deadline->passed && Clock::now() < deadline->at)
        return 0;
    deadline->passed = true;
    return 1; // SQLite stops the statement with SQLITE_INTERRUPT
}

std::string byte_text(std::size_t bytes)
{
    constexpr std::size_t mebibyte = 1024 * 1024;
    if (bytes >= mebibyte && bytes % mebibyte == 0)
        return str_cat(bytes / mebibyte, " MiB");
    return str_cat(bytes, bytes == 1 ? " byte" : " bytes");
}

SqlEngineError answer_too_large(const SqlRunLimits& limits)
{
    return SqlEngineError::database_error(
        str_cat("the query's answer is larger than ", byte_text(limits.max_answer_bytes), ", the limit of a recipe query"));
}

std::string duration_text(std::chrono::milliseconds duration)
{
    auto ms = duration.count();
    if (ms % 1000 == 0)
        return str_cat(ms / 1000, ms == 1000 ? " second" : " seconds");
    return str_cat(ms, " ms");
}

SqlEngineError sqlite_failure(sqlite3* connection, int code)
{
    return SqlEngineError::database_error(sqlite_error(connection, code).message());
}

// A failed call's error: the time limit when the clock stopped it, the byte limit when a value
// grew past it, else SQLite's.
SqlEngineError run_failure(sqlite3* connection, int code, const QueryDeadline& deadline, const SqlRunLimits& limits)
{
    if (deadline.passed)
        return SqlEngineError::database_error(
            str_cat("the query ran longer than ", duration_text(limits.max_duration), ", the limit of a recipe query"));
    if ((code & 0xff) == SQLITE_TOOBIG)
        return answer_too_large(limits);
    return sqlite_failure(connection, code);
}

// The longest text or blob SQLite may make on the connection: the answer's limit, or the
// largest bound value when that is longer (so that a long document's content still binds).
int value_length_limit(const std::vector<BoundValue>& values, const SqlRunLimits& limits)
{
    std::size_t longest = limits.max_answer_bytes;
    for (const BoundValue& value : values)
        if (const auto* text = std::get_if<std::string>(&value))
            longest = std::max(longest, text->size());
    constexpr std::size_t sqlite_most = 1'000'000'000; // SQLite's own default and ceiling
    return static_cast<int>(std::min(longest, sqlite_most));
}

// The statement handle of one run, finalized when the run ends.
struct StatementCloser {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using OwnedStatement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

// The connection of one run: read-only, query_only on, defensive, limited by the deadline and
// the value length, and guarded by the authorizer. `deadline` and `authorization` must outlive
// the connection.
SqlResult<std::unique_ptr<Connection>> open_guarded_connection(const std::filesystem::path& database_file,
                                                              QueryDeadline& deadline, int value_length,
                                                              QueryAuthorization& authorization)
{
    auto opened = Connection::open(database_file, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    if (!opened)
        return tl::unexpected(SqlEngineError::database_error(opened.error().message()));
    std::unique_ptr<Connection> connection = std::move(*opened);
    sqlite3* handle = connection->handle();

    if (int rc = sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr); rc != SQLITE_OK)
        return tl::unexpected(sqlite_failure(handle, rc));
    // Before the authorizer, which refuses every pragma.
    if (auto switched = connection->execute_batch("PRAGMA query_only = ON"); !switched)
        return tl::unexpected(SqlEngineError::database_error(switched.error().message()));
    sqlite3_busy_timeout(handle, k_busy_timeout_ms);
    // Before the authorizer, which refuses reading the schema.
    auto tables = connection->query_text(k_schema_tables);
    if (!tables)
        return tl::unexpected(SqlEngineError::database_error(tables.error().message()));
    auto names = nlohmann::json::parse(tables->value_or("[]"), nullptr, false);
    if (!names.is_array())
        return tl::unexpected(SqlEngineError::database_error("the database's tables could not be listed"));
    for (const auto& name : names)
        if (name.is_string())
            authorization.schema_tables.push_back(name.get<std::string>());
    sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, value_length);
    sqlite3_progress_handler(handle, k_progress_interval, stop_after_deadline, &deadline);
    if (int rc = sqlite3_set_authorizer(handle, sql_authorizer_callback, &authorization); rc != SQLITE_OK)
        return tl::unexpected(sqlite_failure(handle, rc));
    return connection;
}

SqlResult<OwnedStatement> prepare_one_statement(sqlite3* handle, const std::string& sql, const QueryDeadline& deadline,
                                                const SqlRunLimits& limits)
{
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(handle, sql.data(), static_cast<int>(sql.size()), 0, &raw, &tail);
    OwnedStatement statement(raw);
    if (rc != SQLITE_OK)
        return tl::unexpected(run_failure(handle, rc, deadline, limits));
    if (!statement)
        return tl::unexpected(SqlEngineError::database_error("the query holds no statement"));
    // The rest is never prepared: a second statement is refused before SQLite looks at it.
    if (tail != nullptr && !is_blank_sql(std::string_view(tail, sql.data() + sql.size() - tail)))
        return tl::unexpected(SqlEngineError::database_error("only one statement is allowed, and the query holds more"));
    return statement;
}

SqlResult<void> bind_values(sqlite3* handle, sqlite3_stmt* statement, const std::vector<BoundValue>& values,
                            const QueryDeadline& deadline, const SqlRunLimits& limits)
{
    int expected = sqlite3_bind_parameter_count(statement);
    if (static_cast<std::size_t>(expected) != values.size())
        return tl::unexpected(SqlEngineError::database_error(
            str_cat("the query has ", counted(static_cast<std::uint64_t>(expected), "parameter"), " but ",
                    counted(values.size(), "value"), " ", was_were(values.size()), " bound")));
    for (std::size_t index = 0; index < values.size(); ++index) {
        int position = static_cast<int>(index) + 1;
        int rc = std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::nullptr_t>)
                    return sqlite3_bind_null(statement, position);
                else if constexpr (std::is_same_v<T, std::int64_t>)
                    return sqlite3_bind_int64(statement, position, value);
                else if constexpr (std::is_same_v<T, double>)
                    return sqlite3_bind_double(statement, position, value);
                else
                    return sqlite3_bind_text64(statement, position, value.data(), value.size(), SQLITE_TRANSIENT,
                                               SQLITE_UTF8);
            },
            values[index]);
        if (rc != SQLITE_OK)
            return tl::unexpected(run_failure(handle, rc, deadline, limits));
    }
    return {};
}

// What a value adds to the answer's size: a text's bytes, 8 for any other value.
std::size_t held_bytes(const nlohmann::ordered_json& value)
{
    return value.is_string() ? value.get_ref<const std::string&>().size() : 8;
}

nlohmann::ordered_json column_value(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(statement, column);
    case SQLITE_FLOAT: {
        double value = sqlite3_column_double(statement, column);
        return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
    }
    case SQLITE_TEXT: {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        std::string_view text(bytes != nullptr ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
        return utf8::is_valid(text) ? nlohmann::ordered_json(std::string(text)) : nlohmann::ordered_json(nullptr);
    }
    default: // BLOB and NULL
        return nullptr;
    }
}

SqlResult<SqlQueryResult> run_statement(sqlite3* handle, sqlite3_stmt* statement, const std::vector<BoundValue>& values,
                                        const SqlRunLimits& limits, const QueryDeadline& deadline)
{
    SqlQueryResult result;
    const int column_count = sqlite3_column_count(statement);
    for (int column = 0; column < column_count; ++column) {
        const char* name = sqlite3_column_name(statement, column);
        result.columns.emplace_back(name != nullptr ? name : "");
    }
    // Every row has the same members: the distinct names in byte order. Each column fills the
    // member of its name, so of two equally named columns the later one's value stays.
    std::vector<std::string> names = result.columns;
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<std::size_t> member_of_column;
    for (const std::string& name : result.columns)
        member_of_column.push_back(static_cast<std::size_t>(std::lower_bound(names.begin(), names.end(), name) - names.begin()));

    if (auto bound = bind_values(handle, statement, values, deadline, limits); !bound)
        return tl::unexpected(bound.error());
    std::size_t names_bytes = 0;
    for (const std::string& name : names)
        names_bytes += name.size();
    std::size_t answer_bytes = 0;

    while (true) {
        int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            return tl::unexpected(run_failure(handle, rc, deadline, limits));
        if (result.rows.size() == limits.max_rows)
            return tl::unexpected(SqlEngineError::database_error(
                str_cat("the query gives more than ", limits.max_rows, " rows, the limit of a recipe query")));
        SqlRow row = SqlRow::object();
        auto& members = row.get_ref<SqlRow::object_t&>();
        members.reserve(names.size());
        for (const std::string& name : names)
            members.emplace_back(name, nullptr);
        for (int column = 0; column < column_count; ++column)
            (members.begin() + static_cast<std::ptrdiff_t>(member_of_column[static_cast<std::size_t>(column)]))->second =
                column_value(statement, column);
        answer_bytes += names_bytes;
        for (const auto& member : members)
            answer_bytes += held_bytes(member.second);
        if (answer_bytes > limits.max_answer_bytes)
            return tl::unexpected(answer_too_large(limits));
        result.rows.push_back(std::move(row));
    }
    if (int rc = sqlite3_reset(statement); rc != SQLITE_OK)
        return tl::unexpected(sqlite_failure(handle, rc));
    return result;
}

} // namespace

SqlResult<SqlQueryResult> execute_readonly_sql(const std::filesystem::path& database_file, std::string_view sql,
                                               const ExecutionContext& context, const SqlRunLimits& limits)
{
    auto checked = check_sql_statement(sql);
    if (!checked)
        return tl::unexpected(checked.error());
    auto bound = bind_named_parameters(sql, context);
    if (!bound)
        return tl::unexpected(bound.error());

    QueryDeadline deadline{Clock::now() + limits.max_duration};
    QueryAuthorization authorization;
    authorization.common_table_names = std::move(checked->common_table_names);
    auto outcome = [&]() -> SqlResult<SqlQueryResult> {
        auto connection =
            open_guarded_connection(database_file, deadline, value_length_limit(bound->values, limits), authorization);
        if (!connection)
            return tl::unexpected(connection.error());
        sqlite3* handle = (*connection)->handle();
        // Declared after the connection, the watchdog is joined and the statement finalized
        // before the connection closes.
        QueryWatchdog watchdog(handle, deadline);
        auto statement = prepare_one_statement(handle, bound->sql, deadline, limits);
        if (!statement)
            return tl::unexpected(statement.error());
        return run_statement(handle, statement->get(), bound->values, limits, deadline);
    }();

    if (!outcome && outcome.error().kind == SqlEngineErrorKind::DatabaseError && authorization.denied_table)
        return tl::unexpected(SqlEngineError::table_not_allowed(*authorization.denied_table));
    return outcome;
}

Result<SqlQueryResult> run_readonly_sql(const Database& database, std::string_view sql, const ExecutionContext& context,
                                        const SqlRunLimits& limits)
{
    auto result = execute_readonly_sql(database.path(), sql, context, limits);
    if (!result)
        return fail(result.error().message());
    return std::move(*result);
}

} // namespace ostrel

/*
 * Runs SQL for tests and reports errors through GoogleTest instead of throwing. The overloads
 * taking a Database lock a connection and pass it to the Connection overloads, which do the work.
 */
#include "support/database_probe.hpp"

#include <gtest/gtest.h>

#include "database/vector_extension.hpp"

namespace ostrel::testing {

void require_vector_extension()
{
    auto registered = register_vector_extension();
    // ASSERT_TRUE returns from this function only; the caller carries on.
    ASSERT_TRUE(registered) << registered.error().message();
}

std::shared_ptr<Database> open_or_die(const std::filesystem::path& file)
{
    require_vector_extension();
    auto database = open_database(file);
    if (!database) {
        ADD_FAILURE() << "open_database: " << database.error().message();
        return nullptr;
    }
    return *database;
}

void exec(Connection& connection, const std::string& sql)
{
    std::string failed;
    auto done = connection.execute_batch(sql, &failed);
    ASSERT_TRUE(done) << done.error().message() << "\nin: " << failed;
}

void exec(Database& database, const std::string& sql)
{
    // Held in a local so that the connection stays locked until the statements have run. Code that
    // already holds a connection uses the other overload.
    auto connection = database.lock();
    exec(*connection, sql);
}

std::vector<std::string> column(Connection& connection, const std::string& sql)
{
    std::vector<std::string> values;
    auto statement = connection.prepare(sql);
    EXPECT_TRUE(statement) << statement.error().message();
    // ASSERT_ macros need a void function, so the failure is recorded by EXPECT_TRUE and the early
    // return is written out.
    if (!statement)
        return values;
    while (true) {
        auto row = statement->step();
        EXPECT_TRUE(row) << row.error().message();
        // Stops on an error or after the last row; rows read before an error are still returned.
        if (!row || !*row)
            break;
        values.push_back(statement->is_null(0) ? "NULL" : statement->converted_text(0));
    }
    return values;
}

std::vector<std::string> column(Database& database, const std::string& sql)
{
    auto connection = database.lock();
    return column(*connection, sql);
}

std::int64_t scalar(Connection& connection, const std::string& sql)
{
    auto value = connection.query_int64(sql);
    EXPECT_TRUE(value) << sql << ": " << value.error().message();
    // On failure -1 comes back beside the recorded failure, so a bare -1 may also be a real value.
    return value.value_or(-1);
}

std::int64_t scalar(Database& database, const std::string& sql)
{
    auto connection = database.lock();
    return scalar(*connection, sql);
}

} // namespace ostrel::testing

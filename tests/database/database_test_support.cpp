/*
 * Opens raw connections, dumps the schema and stores vectors for the database tests, reporting
 * trouble as GoogleTest failures, so a caller of open_raw() has to check for null.
 */
#include "database/database_test_support.hpp"

#include <algorithm>

#include <gtest/gtest.h>
#include <cstdlib>

#include "database/vector_extension.hpp"
#include "sqlite3.h"
#include "util/log.hpp"

namespace ostrel::testing {

namespace {
// The tests open many databases; their routine log lines would bury the test output.
const bool k_quiet_logs = [] {
    // Runs before main(); overwrite=0 keeps a level already set in the environment.
    setenv("OSTREL_LOG", "warn", /*overwrite=*/0);
    log::init_from_environment();
    return true;
}();
} // namespace

std::unique_ptr<Connection> open_raw(const std::filesystem::path& file)
{
    require_vector_extension();
    auto connection = Connection::open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!connection) {
        ADD_FAILURE() << "open: " << connection.error().message();
        return nullptr;
    }
    // SQLite keeps this switch per connection, so each raw connection has to turn it on for
    // cascades to work.
    exec(**connection, "PRAGMA foreign_keys = ON");
    return std::move(*connection);
}

std::vector<std::string> schema_dump(Connection& connection)
{
    return column(connection,
                  "SELECT type || ' ' || name || ' on ' || tbl_name || ': ' || COALESCE(sql, '') "
                  "FROM sqlite_master ORDER BY name");
}

std::vector<float> unit_vector(std::size_t dimensions, std::size_t hot)
{
    std::vector<float> vector(dimensions, 0.0F);
    // The index wraps: hot 1026 with 1024 dimensions sets component 2. dimensions must be at least
    // 1, or the remainder divides by zero.
    vector.at(hot % dimensions) = 1.0F;
    return vector;
}

void insert_vector(Connection& connection, const std::string& table, std::int64_t chunk_id, const std::vector<float>& vector)
{
    auto statement = connection.prepare("INSERT INTO " + table + " (chunk_id, embedding) VALUES (?1, ?2)");
    ASSERT_TRUE(statement) << statement.error().message();
    ASSERT_TRUE(statement->bind(1, chunk_id));
    ASSERT_TRUE(statement->bind_floats(2, vector));
    auto done = statement->execute();
    ASSERT_TRUE(done) << done.error().message();
}

} // namespace ostrel::testing

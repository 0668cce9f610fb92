#pragma once

// Raw SQL on a test's real database: run statements, read a column, read a number. Each helper
// fails the running test (not the program) when SQLite refuses.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/connection.hpp"
#include "database/database.hpp"

namespace ostrel::testing {

// Registers sqlite-vec once for the test program; fails the test when it cannot be loaded.
void require_vector_extension();

// open_database on `file` (migrated), failing the test on error (then null).
std::shared_ptr<Database> open_or_die(const std::filesystem::path& file);

// Runs `sql` (one or more statements), failing the test on error.
void exec(Connection& connection, const std::string& sql);
void exec(Database& database, const std::string& sql);

// The first column of every row of `sql`, as text ("NULL" for NULL).
std::vector<std::string> column(Connection& connection, const std::string& sql);
std::vector<std::string> column(Database& database, const std::string& sql);

// The first column of the first row as an integer (-1, and a failed test, when there is none).
std::int64_t scalar(Connection& connection, const std::string& sql);
std::int64_t scalar(Database& database, const std::string& sql);

} // namespace ostrel::testing

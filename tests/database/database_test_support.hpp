#pragma once

// Helpers shared by the database tests: real database files in a TempDir, raw SQL on them, and a
// look at the schema.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/connection.hpp"
#include "database/database.hpp"

namespace ostrel::testing {

// Registers sqlite-vec once for the test program; fails the test when it cannot be loaded.
void require_vector_extension();

// open_database on `file`, failing the test on error.
std::shared_ptr<Database> open_or_die(const std::filesystem::path& file);

// A plain connection on `file` (read-write, created if missing, foreign keys on), as fixtures use
// to build databases of older versions.
std::unique_ptr<Connection> open_raw(const std::filesystem::path& file);

// Runs `sql` (one or more statements), failing the test on error.
void exec(Connection& connection, const std::string& sql);
void exec(Database& database, const std::string& sql);

// The first column of every row of `sql`, as text ("NULL" for NULL).
std::vector<std::string> column(Connection& connection, const std::string& sql);
std::vector<std::string> column(Database& database, const std::string& sql);

// The first column of the first row as an integer.
std::int64_t scalar(Connection& connection, const std::string& sql);
std::int64_t scalar(Database& database, const std::string& sql);

// Every object of sqlite_master as "type name on tbl_name: sql", sorted by name.
std::vector<std::string> schema_dump(Connection& connection);

// A vector of `dimensions` floats, all zero except `hot` components set to 1.
std::vector<float> unit_vector(std::size_t dimensions, std::size_t hot);

// Inserts `vector` under `chunk_id` into the vector table `table`.
void insert_vector(Connection& connection, const std::string& table, std::int64_t chunk_id, const std::vector<float>& vector);

} // namespace ostrel::testing

#pragma once

// Helpers shared by the database tests: real database files in a TempDir, raw SQL on them
// (support/database_probe.hpp), and a look at the schema.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/connection.hpp"
#include "database/database.hpp"
#include "support/database_probe.hpp"

namespace ostrel::testing {

// A plain connection on `file` (read-write, created if missing, foreign keys on), as fixtures use
// to build databases of older versions.
std::unique_ptr<Connection> open_raw(const std::filesystem::path& file);

// Every object of sqlite_master as "type name on tbl_name: sql", sorted by name.
std::vector<std::string> schema_dump(Connection& connection);

// A vector of `dimensions` floats, all zero except `hot` components set to 1.
std::vector<float> unit_vector(std::size_t dimensions, std::size_t hot);

// Inserts `vector` under `chunk_id` into the vector table `table`.
void insert_vector(Connection& connection, const std::string& table, std::int64_t chunk_id, const std::vector<float>& vector);

} // namespace ostrel::testing

#pragma once

#include <span>
#include <string_view>

#include "util/result.hpp"

namespace ostrel {

class Connection;

// The schema version this build brings every database to; `PRAGMA user_version` holds it once
// the migrations have run. A new migration is appended as the next numbered SQL file.
inline constexpr int k_schema_version = 27;

// One numbered migration: the SQL script that takes a database from version `version - 1` to
// `version`. The scripts are the files of this folder, compiled into the program.
struct MigrationScript {
    int version;
    std::string_view file_name;
    std::string_view sql;
};

// Every migration of this build, in order: entry i has version i + 1.
std::span<const MigrationScript> migration_scripts();

// The schema version of the open database (`PRAGMA user_version`).
Result<int> read_schema_version(Connection& connection);

// Fails, changing nothing, when the database was written by a build with more migrations than
// this one: "Attempt to migrate a database with a migration number that is too high (database
// version N, this build knows 27)".
Result<void> refuse_newer_schema(Connection& connection);

// Brings the database to `k_schema_version`: the pending migrations run in order in one
// transaction, the version is set inside it, and `PRAGMA foreign_key_check` must find no row that
// breaks a foreign key and did not already before the run, or nothing is committed. On failure everything is rolled back, the database keeps its version, and the
// error names the migration, the statement and SQLite's message. A database already at the
// current version is left alone. The transaction takes the write lock at once (BEGIN IMMEDIATE)
// and reads the version again under it, so that processes migrating one file at the same time run
// each migration once.
Result<void> run_migrations(Connection& connection);

// As `run_migrations`, up to `target_version` only (for fixtures and tools that build a database
// of an older version). Fails when the database is already past `target_version`.
Result<void> run_migrations_to(Connection& connection, int target_version);

} // namespace ostrel

#include "database/migrations/migration_runner.hpp"

#include <set>
#include <string>

#include "database/connection.hpp"
#include "database/log_targets.hpp"
#include "util/log.hpp"
#include "database/transaction.hpp"

namespace ostrel {

namespace {

// The first line of a failing statement (after the comments before it), enough to find it in its
// script.
std::string statement_head(std::string_view statement)
{
    while (true) {
        std::size_t start = statement.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos)
            return {};
        statement.remove_prefix(start);
        if (!statement.starts_with("--"))
            break;
        std::size_t line_end = statement.find('\n');
        statement.remove_prefix(line_end == std::string_view::npos ? statement.size() : line_end);
    }
    std::string_view head = statement.substr(0, statement.find('\n'));
    constexpr std::size_t k_limit = 120;
    if (head.size() > k_limit)
        return str_cat(head.substr(0, k_limit), "...");
    return std::string(head);
}

// One row that breaks a foreign key, as "table rowid -> parent".
using ForeignKeyViolations = std::set<std::string>;

Result<ForeignKeyViolations> foreign_key_violations(Connection& connection)
{
    ForeignKeyViolations violations;
    auto check = OSTREL_TRY(connection.prepare("PRAGMA foreign_key_check"));
    while (OSTREL_TRY(check.step()))
        violations.insert(str_cat(check.converted_text(0), " ", check.converted_text(1), " -> ", check.converted_text(2)));
    return violations;
}

// Migrations that delete rows take their dependent rows with them, so a run may leave nothing new
// that breaks a foreign key; a row that does means a script is wrong, and the run is refused. Rows
// that broke a key before the run (left by an old fault) are not the run's doing: refusing them
// would make the database unopenable at every start, so they are left to the orphan clean-up.
Result<void> check_foreign_keys(Connection& connection, const ForeignKeyViolations& before)
{
    auto after = OSTREL_TRY(foreign_key_violations(connection));
    for (const auto& violation : after) {
        if (!before.contains(violation))
            return fail("the migrated database breaks a foreign key: ", violation);
    }
    return ok();
}

} // namespace

Result<int> read_schema_version(Connection& connection)
{
    return static_cast<int>(OSTREL_TRY(connection.query_int64("PRAGMA user_version")));
}

Result<void> refuse_newer_schema(Connection& connection)
{
    int version = OSTREL_TRY(read_schema_version(connection));
    if (version > k_schema_version)
        return fail("Attempt to migrate a database with a migration number that is too high (database version ",
                    version, ", this build knows ", k_schema_version, ")");
    return ok();
}

Result<void> run_migrations(Connection& connection)
{
    return run_migrations_to(connection, k_schema_version);
}

Result<void> run_migrations_to(Connection& connection, int target_version)
{
    auto logger = log::get(k_migrations_log_target);
    if (target_version < 0 || target_version > k_schema_version)
        return fail("no migration to schema version ", target_version);

    OSTREL_TRY_VOID(refuse_newer_schema(connection));
    int current = OSTREL_TRY(read_schema_version(connection));
    if (current == target_version) {
        logger->info("Database schema is at version {}; no migration to run", current);
        return ok();
    }
    // Migrations to run: the write lock first, then the version again. Another process that
    // migrated the same file meanwhile is then seen, and its migrations are not run a second time.
    auto transaction = OSTREL_TRY(Transaction::begin(connection, TransactionMode::Immediate));
    OSTREL_TRY_VOID(refuse_newer_schema(connection));
    current = OSTREL_TRY(read_schema_version(connection));
    if (current == target_version) {
        logger->info("Database schema is at version {}; another process migrated it", current);
        return ok();
    }
    if (current > target_version)
        return fail("the database is at schema version ", current, ", past the requested version ", target_version);

    logger->info("Migrating the database schema from version {} to {}", current, target_version);
    auto violations_before = OSTREL_TRY(foreign_key_violations(connection));
    if (!violations_before.empty())
        logger->warn("{} rows broke a foreign key before the migrations ran (first: {}); they are left to the clean-up",
                  violations_before.size(), *violations_before.begin());
    for (const MigrationScript& script : migration_scripts()) {
        if (script.version <= current || script.version > target_version)
            continue;
        std::string failed_statement;
        auto applied = connection.execute_batch(script.sql, &failed_statement);
        if (!applied)
            return fail("Migration ", script.version, " (", script.file_name, ") failed at \"",
                        statement_head(failed_statement), "\": ", applied.error().message());
    }
    OSTREL_TRY_VOID(connection.execute_batch(str_cat("PRAGMA user_version = ", target_version)));
    OSTREL_TRY_VOID(check_foreign_keys(connection, violations_before));
    OSTREL_TRY_VOID(transaction.commit());
    logger->info("Database schema migrated to version {}", target_version);
    return ok();
}

} // namespace ostrel

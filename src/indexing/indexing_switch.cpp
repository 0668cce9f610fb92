#include "indexing/indexing_switch.hpp"

#include "database/database.hpp"

namespace ostrel {

namespace {

Result<void> run(Database& database, std::string_view sql, std::optional<std::string_view> value = std::nullopt)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare(sql));
    if (value)
        OSTREL_TRY_VOID(statement.bind(1, *value));
    if (auto executed = statement.execute(); !executed)
        return fail(executed.error());
    return ok();
}

} // namespace

Result<bool> read_indexing_enabled(Database& database)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare("SELECT value FROM settings WHERE key = 'indexing_enabled'"));
    if (!OSTREL_TRY(statement.step()))
        return false;
    auto value = OSTREL_TRY(statement.get<std::optional<std::string>>(0));
    return value && *value == "true";
}

Result<void> store_indexing_enabled(Database& database, bool enabled)
{
    return run(database,
               "INSERT INTO settings (key, value, updated_at) VALUES ('indexing_enabled', ?1, datetime('now'))\n"
               "ON CONFLICT(key) DO UPDATE SET value = ?1, updated_at = datetime('now')",
               enabled ? "true" : "false");
}

Result<void> store_indexing_on(Database& database)
{
    return run(database,
               "INSERT INTO settings (key, value, updated_at) VALUES ('indexing_enabled', 'true', datetime('now'))\n"
               "ON CONFLICT(key) DO UPDATE SET value = 'true', updated_at = datetime('now')");
}

Result<void> store_indexing_off(Database& database)
{
    return run(database,
               "INSERT INTO settings (key, value, updated_at) VALUES ('indexing_enabled', 'false', datetime('now'))\n"
               "ON CONFLICT(key) DO UPDATE SET value = 'false', updated_at = datetime('now')");
}

} // namespace ostrel

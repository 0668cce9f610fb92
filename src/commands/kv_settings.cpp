/*
 * Registers handlers for two kinds of settings. The generic pair reads and writes rows of the
 * settings table as plain text, with no further effect. The switches for indexing and semantic
 * search go through functions that also receive the app and the worker, so a switch should be
 * changed through its own command and not through set_setting.
 */
#include "commands/kv_settings.hpp"

#include "database/database.hpp"
#include "database/setting_value.hpp"
#include "indexing/indexing_switch.hpp"
#include "indexing/indexing_worker.hpp"
#include "indexing/semantic_search_switch.hpp"

namespace ostrel {

namespace {

// Creates the row of `key` or replaces its value; either way `updated_at` becomes now.
Result<void> upsert_setting(Database& database, std::string_view key, std::string_view value)
{
    // The lock is held until the function returns. The statement is declared after the connection
    // and so is destroyed before it, while the lock is still held.
    auto connection = database.lock();
    // ON CONFLICT(key) relies on a uniqueness constraint on the key column. Saving "theme" as
    // "dark" and then as "light" leaves one row with "light". ?2 stands in both branches, so two
    // bound values are enough.
    auto statement = OSTREL_TRY(
        connection->prepare("INSERT INTO settings (key, value, updated_at) VALUES (?1, ?2, datetime('now'))\n"
                            "ON CONFLICT(key) DO UPDATE SET value = ?2, updated_at = datetime('now')"));
    OSTREL_TRY_VOID(statement.bind_all(key, value));
    OSTREL_TRY(statement.execute());
    return ok();
}

} // namespace

void bind_kv_settings_commands(CommandHandlers& handlers)
{
    // Any key and any text: the page keeps its own preferences here and nothing is validated,
    // announced or told to a service.
    handlers.bind("get_setting", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto key = OSTREL_TRY(call.arg<std::string>("key"));
        auto value = OSTREL_TRY(get_setting_value(*db, key));
        // A key without a value is no error but answers null. Both branches name the JSON type
        // because the conditional operator needs a common one.
        return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
    });

    handlers.bind("set_setting", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto key = OSTREL_TRY(call.arg<std::string>("key"));
        auto value = OSTREL_TRY(call.arg<std::string>("value"));
        OSTREL_TRY_VOID(upsert_setting(*db, key, value));
        return nullptr;
    });

    handlers.bind("get_indexing_enabled", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        return OSTREL_TRY(read_indexing_enabled(*db));
    });

    handlers.bind("set_indexing_enabled", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto worker = OSTREL_TRY(call.require<IndexingWorker>("worker"));
        auto enabled = OSTREL_TRY(call.arg<bool>("enabled"));
        // The worker is passed along with the new value, which a plain write by upsert_setting
        // would not do.
        OSTREL_TRY_VOID(set_indexing_enabled(call.app(), *db, worker, enabled));
        return nullptr;
    });

    handlers.bind("enable_semantic_search", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto worker = OSTREL_TRY(call.require<IndexingWorker>("worker"));
        // Unlike the other switches, this one returns a report to the page instead of null.
        return nlohmann::ordered_json(to_json(OSTREL_TRY(enable_semantic_search(call.app(), *db, worker))));
    });

    handlers.bind("disable_semantic_search", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto worker = OSTREL_TRY(call.require<IndexingWorker>("worker"));
        OSTREL_TRY_VOID(disable_semantic_search(call.app(), *db, *worker));
        return nullptr;
    });
}

} // namespace ostrel

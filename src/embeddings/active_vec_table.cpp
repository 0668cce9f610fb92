/*
 * Decides which vector table embeddings are read from and written to, and switches that choice.
 * Resolving tries the stored setting and then the default model's dimensions; creating a table
 * records its name in the same setting, so later resolves find it.
 */
#include "embeddings/active_vec_table.hpp"

#include <nlohmann/json.hpp>

#include "database/database.hpp"
#include "util/log.hpp"

namespace ostrel::embeddings {

Result<VecTableName> resolve_active_vec_table(Connection& connection)
{
    auto setting = OSTREL_TRY(connection.prepare("SELECT value FROM settings WHERE key = 'active_vec_table'"));
    if (OSTREL_TRY(setting.step())) {
        const std::string value = OSTREL_TRY(setting.get<std::string>(0));
        // A valid name ends the search here. For the warning below, the replace handler matters:
        // without it, dump throws on a value that is not valid UTF-8.
        if (auto name = VecTableName::parse(value))
            return *name;
        // The value is quoted with JSON escapes, so a line break or a quote in it stays visible.
        log::get("ostrel_lib::services::embedding_providers")
            ->warn("settings.active_vec_table has invalid value {} \xE2\x80\x94 ignoring, deriving from default model",
                   nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    auto model = OSTREL_TRY(connection.prepare("SELECT dimensions FROM embedding_models WHERE is_default = 1"));
    if (!OSTREL_TRY(model.step()))
        return fail("Query returned no rows");
    const auto dimensions = OSTREL_TRY(model.get<std::int32_t>(0));
    return VecTableName::for_dimensions(static_cast<std::uint32_t>(dimensions));
}

// One hold of the lock covers both the setting and the fallback query.
Result<VecTableName> resolve_active_vec_table(Database& database)
{
    auto locked = database.lock();
    return resolve_active_vec_table(*locked);
}

Result<VecTableName> create_vec_table_for_model(Database& database, std::uint32_t dimensions)
{
    auto connection = database.lock();
    // The table comes first, so the setting is not pointed at a table whose creation failed.
    auto name = OSTREL_TRY(create_vec_table(*connection, dimensions));
    auto setting = OSTREL_TRY(
        connection->prepare("INSERT OR REPLACE INTO settings (key, value) VALUES ('active_vec_table', ?1)"));
    OSTREL_TRY_VOID(setting.bind(1, name.text()));
    OSTREL_TRY(setting.execute());
    return name;
}

} // namespace ostrel::embeddings

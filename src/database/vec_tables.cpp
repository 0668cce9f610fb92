/*
 * Sets up the sqlite-vec table that fits the default embedding model and records its name in
 * `settings`. The model's vector length decides the table name, the name is looked up in the
 * schema, and the table is created when it is not found. One database lock covers all of these
 * steps. Table names go into the SQL text through `VecTableName`, since SQLite cannot bind an
 * identifier as a parameter.
 */
#include "database/vec_tables.hpp"

#include <limits>

#include "database/database.hpp"
#include "database/log_targets.hpp"
#include "util/log.hpp"

namespace ostrel {

bool is_valid_vec_table_name(std::string_view name)
{
    if (name.size() <= k_vec_table_prefix.size() || !name.starts_with(k_vec_table_prefix))
        return false;
    // `vec_chunks_768` leaves "768" and passes; `vec_chunks_768_rowids` fails at the underscore.
    for (char c : name.substr(k_vec_table_prefix.size())) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

std::optional<VecTableName> VecTableName::parse(std::string_view name)
{
    if (!is_valid_vec_table_name(name))
        return std::nullopt;
    return VecTableName(std::string(name));
}

VecTableName VecTableName::for_dimensions(std::uint32_t dimensions)
{
    // No check is needed: a number in decimal is at least one digit and nothing else, so the name
    // meets the rule.
    return VecTableName(str_cat(k_vec_table_prefix, dimensions));
}

Result<std::optional<std::uint32_t>> read_default_model_dimensions(Connection& connection)
{
    auto statement = OSTREL_TRY(connection.prepare("SELECT dimensions FROM embedding_models WHERE is_default = 1"));
    if (!OSTREL_TRY(statement.step()))
        return std::optional<std::uint32_t>();
    auto dimensions = statement.get<std::int64_t>(0);
    // A value of the wrong type ends up here as well. The upper limit keeps the cast below from
    // wrapping: 4294967297 would otherwise become 1.
    if (!dimensions || *dimensions <= 0 || *dimensions > std::numeric_limits<std::int32_t>::max())
        return std::optional<std::uint32_t>();
    return std::optional<std::uint32_t>(static_cast<std::uint32_t>(*dimensions));
}

Result<VecTableName> create_vec_table(Connection& connection, std::uint32_t dimensions)
{
    auto name = VecTableName::for_dimensions(dimensions);
    OSTREL_TRY_VOID(connection.execute_batch(str_cat(
        "CREATE VIRTUAL TABLE IF NOT EXISTS ", name.quoted(),
        " USING vec0(chunk_id INTEGER PRIMARY KEY, embedding FLOAT[", dimensions, "] distance_metric=cosine)")));
    return name;
}

Result<void> create_vec_tables(Database& database)
{
    auto logger = log::get(k_migrations_log_target);
    logger->info("Creating sqlite-vec virtual table...");
    auto connection = database.lock();

    // A failing query counts like a missing default model.
    auto dimensions = read_default_model_dimensions(*connection).value_or(std::nullopt).value_or(k_fallback_vector_dimensions);
    auto name = VecTableName::for_dimensions(dimensions);

    // Stays false when the lookup itself fails; creation is then attempted, and its IF NOT EXISTS
    // leaves an existing table alone.
    bool exists = false;
    if (auto query = connection->prepare("SELECT COUNT(*) > 0 FROM sqlite_master WHERE type='table' AND name=?1")) {
        if (query->bind(1, name.text()) && query->step().value_or(false))
            exists = query->get<std::int64_t>(0).value_or(0) != 0;
    }
    if (exists) {
        logger->info("Vec table '{}' already exists, skipping creation", name.text());
    } else {
        OSTREL_TRY(create_vec_table(*connection, dimensions));
        logger->info("Vec table '{}' created", name.text());
    }

    // Written only when it changes: a launch that writes nothing to the database flushes nothing to
    // the disk (the first write after a start syncs the log and its folder, the end a checkpoint).
    auto recorded = connection->query_text("SELECT value FROM settings WHERE key = 'active_vec_table'");
    // A failed read, a missing row and a different name all lead to the write.
    if (!recorded || recorded->value_or("") != name.text()) {
        auto write = OSTREL_TRY(connection->prepare("INSERT OR REPLACE INTO settings (key, value) VALUES ('active_vec_table', ?1)"));
        OSTREL_TRY_VOID(write.bind(1, name.text()));
        OSTREL_TRY(write.execute());
    }
    logger->info("Active vec table: '{}'", name.text());
    return ok();
}

} // namespace ostrel

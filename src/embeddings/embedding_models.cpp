/*
 * Reads and registers rows of the embedding_models table. The loaders share one column list and
 * one row reader and differ in their WHERE clause and in the context they give an error. Each
 * takes the database lock itself and returns a plain copy of the row, so nothing refers to the
 * statement afterwards.
 */
#include "embeddings/embedding_models.hpp"

#include "database/database.hpp"

namespace ostrel {

namespace {

// read_model_row fetches these columns by index, so a change of order or number here must be made
// there too. The final newline separates the list from the FROM that callers append.
constexpr std::string_view kModelColumns = "SELECT id, name, provider, dimensions, is_default, is_available\n";

// Expects a statement with its parameters bound and takes the first row only; no row at all is an
// error.
Result<EmbeddingModel> read_model_row(Statement& statement)
{
    if (!OSTREL_TRY(statement.step()))
        return fail("Query returned no rows");
    EmbeddingModel model;
    model.id = OSTREL_TRY(statement.get<std::int64_t>(0));
    model.name = OSTREL_TRY(statement.get<std::string>(1));
    model.provider = OSTREL_TRY(statement.get<std::string>(2));
    model.dimensions = OSTREL_TRY(statement.get<std::int32_t>(3));
    // Flags are stored as integers, and only 1 counts as true.
    model.is_default = OSTREL_TRY(statement.get<std::int64_t>(4)) == 1;
    model.is_available = OSTREL_TRY(statement.get<std::int64_t>(5)) == 1;
    return model;
}

// Separate from its public caller so that one context covers failures of preparing, stepping and
// reading alike.
Result<EmbeddingModel> read_default_model(Database& database)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare(str_cat(kModelColumns, "FROM embedding_models WHERE is_default = 1")));
    return read_model_row(statement);
}

Result<EmbeddingModel> read_named_model(Database& database, std::string_view name)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare(str_cat(kModelColumns, "FROM embedding_models WHERE name = ?1")));
    OSTREL_TRY_VOID(statement.bind(1, name));
    return read_model_row(statement);
}

} // namespace

// Unlike the other two loaders, this one passes the error on without added context.
Result<EmbeddingModel> load_embedding_model_by_id(Database& database, std::int64_t model_id)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare(str_cat(kModelColumns, "FROM embedding_models WHERE id = ?1")));
    OSTREL_TRY_VOID(statement.bind(1, model_id));
    return read_model_row(statement);
}

Result<EmbeddingModel> load_default_embedding_model(Database& database)
{
    return OSTREL_TRY_CTX(read_default_model(database), "No default embedding model");
}

Result<EmbeddingModel> load_embedding_model_by_name(Database& database, std::string_view name)
{
    return OSTREL_TRY_CTX(read_named_model(database, name), "Model not found");
}

Result<void> register_embedding_model(Database& database, std::string_view name, std::uint32_t dimensions)
{
    auto connection = database.lock();
    // Updating first keeps a known model's id, provider and default flag; only its width and
    // availability change.
    auto update = OSTREL_TRY(connection->prepare("UPDATE embedding_models SET dimensions = ?2, is_available = 1 WHERE name = ?1"));
    OSTREL_TRY_VOID(update.bind_all(name, dimensions));
    if (OSTREL_TRY(update.execute()) > 0)
        return ok();
    // Reached when no row has the name. The new model is available but not the default, so
    // registering does not change which model is used by default.
    auto insert = OSTREL_TRY(connection->prepare("INSERT INTO embedding_models (name, provider, dimensions, is_default, "
                                                 "is_available) VALUES (?1, 'llamacpp', ?2, 0, 1)"));
    OSTREL_TRY_VOID(insert.bind_all(name, dimensions));
    OSTREL_TRY(insert.execute());
    return ok();
}

} // namespace ostrel

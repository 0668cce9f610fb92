/*
 * Reads the row marked default from embedding_models while holding the database connection, and
 * puts one fixed context before any error, so a missing row and an SQL failure reach the caller in
 * the same form.
 */
#include "indexing/default_embedding_model.hpp"

#include "database/database.hpp"

namespace ostrel {

namespace {

Result<EmbeddingModel> read_default_model(Database& database)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare(
        "SELECT id, name, provider, dimensions, is_default, is_available FROM embedding_models WHERE is_default = 1"));
    if (!OSTREL_TRY(statement.step()))
        return fail("Query returned no rows");
    EmbeddingModel model;
    // Columns are read by position from 0, so a change to the SELECT list must be matched here.
    model.id = OSTREL_TRY(statement.get<std::int64_t>(0));
    model.name = OSTREL_TRY(statement.get<std::string>(1));
    model.provider = OSTREL_TRY(statement.get<std::string>(2));
    model.dimensions = OSTREL_TRY(statement.get<std::int32_t>(3));
    model.is_default = OSTREL_TRY(statement.get<bool>(4));
    model.is_available = OSTREL_TRY(statement.get<bool>(5));
    return model;
}

} // namespace

Result<EmbeddingModel> load_default_embedding_model(Database& database)
{
    return OSTREL_TRY_CTX(read_default_model(database), "No default embedding model");
}

} // namespace ostrel

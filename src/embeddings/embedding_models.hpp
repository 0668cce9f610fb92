#pragma once

// Which embedding model is meant: the `embedding_models` row marked default, or the row of a
// model's name; and a model installed from the hub made known to semantic search. Both read the columns id, name, provider, dimensions, is_default, is_available;
// a flag counts as set only when its column holds exactly 1.

#include <cstdint>
#include <string_view>

#include "database/records/embedding_model.hpp"
#include "util/result.hpp"

namespace ostrel {

class Database;

// The row of `model_id`. Fails with the database's text ("Query returned no rows" when there is none).
Result<EmbeddingModel> load_embedding_model_by_id(Database& database, std::int64_t model_id);

// The first row with `is_default = 1`. Fails with "No default embedding model: " and the
// database's text, also when no row is marked ("Query returned no rows").
Result<EmbeddingModel> load_default_embedding_model(Database& database);

// The row named `name`. Fails with "Model not found: " and the database's text ("Query returned
// no rows" when no row has that name).
Result<EmbeddingModel> load_embedding_model_by_name(Database& database, std::string_view name);

// Makes the local model `name` with vectors of `dimensions` known to semantic search and usable:
// an existing row of that name gets the dimensions and is marked available (its provider and
// default flag stay), else a "llamacpp" row is added that is not the default. Both statements run
// under one hold of the database lock; a database failure is the error.
Result<void> register_embedding_model(Database& database, std::string_view name, std::uint32_t dimensions);

} // namespace ostrel

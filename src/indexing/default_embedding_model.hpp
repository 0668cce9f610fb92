#pragma once

#include "database/records/embedding_model.hpp"
#include "util/result.hpp"

namespace ostrel {

class Database;

// The `embedding_models` row marked default. Fails with "No default embedding model: " and the
// database's text, also when no row is marked ("Query returned no rows").
Result<EmbeddingModel> load_default_embedding_model(Database& database);

} // namespace ostrel

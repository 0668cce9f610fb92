#pragma once

// The body of the command `embed_document_chunks`: every chunk of one document embedded again
// with a named model or the default one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel {
class App;
class Database;
} // namespace ostrel

namespace ostrel::embeddings {

// Looks the model up (by `model_name`, else the default), builds its provider, embeds every chunk
// of the document (also those that have a vector: it is replaced) and, when at least one was
// stored, recalculates the indexing statistics. Gives the number of chunks embedded; a document
// without chunks gives 0 and leaves the statistics alone. The document id is not looked up.
// Fails with the text of the failed step; a provider failure as "Failed to generate embeddings"
// alone (its cause is logged), with the batches stored before it kept.
Result<std::uint64_t> run_embed_document_chunks(App& app, Database& database, std::string_view document_id,
                                                const std::optional<std::string>& model_name);

} // namespace ostrel::embeddings

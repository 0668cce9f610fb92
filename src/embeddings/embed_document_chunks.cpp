/*
 * Runs one embedding pass over a document: model, provider, chunk ids, embedding, statistics. Each
 * step needs the result of an earlier one or stops the run with its error.
 */
#include "embeddings/embed_document_chunks.hpp"

#include "database/indexing_stats_refresh.hpp"
#include "embeddings/chunk_embedding.hpp"
#include "embeddings/embedding_models.hpp"
#include "engine/embedding_server.hpp"
#include "util/log.hpp"

namespace ostrel::embeddings {

Result<std::uint64_t> run_embed_document_chunks(App& app, Database& database, std::string_view document_id,
                                                const std::optional<std::string>& model_name)
{
    const EmbeddingModel model = model_name ? OSTREL_TRY(load_embedding_model_by_name(database, *model_name))
                                            : OSTREL_TRY(load_default_embedding_model(database));
    auto provider = OSTREL_TRY(engine::local_embedder_for_model(app, model.name));
    // Listed after the model and provider are ready, so an unknown model name fails even for a
    // document without chunks.
    const auto ids = OSTREL_TRY(list_chunk_ids(database, document_id));
    if (ids.empty())
        return 0;

    auto embedded = embed_chunks(database, ids, *provider, model.id);
    if (!embedded) {
        // Errors without the prefix, such as database failures, pass through unchanged; only
        // provider failures are shortened.
        const std::string& message = embedded.error().message();
        if (!message.starts_with(kEmbedFailure))
            return fail(embedded.error());
        // The page shows the sentence; the cause goes to the log.
        log::get("ostrel_lib::services::chunk_embeddings")
            ->warn("embed_document_chunks({}) failed: {}", document_id, message);
        return fail(kEmbedFailure);
    }
    // Zero is still possible here when the chunks were deleted between the listing and the loading
    // of their texts.
    if (*embedded > 0)
        OSTREL_TRY_VOID(recalculate_indexing_stats(database));
    return *embedded;
}

} // namespace ostrel::embeddings

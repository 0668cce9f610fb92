#include "indexing/embed_on_open.hpp"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "database/database.hpp"
#include "database/indexing_stats_refresh.hpp"
#include "database/neighbours/embedding_rollback.hpp"
#include "embeddings/active_vec_table.hpp"
#include "embeddings/chunk_embedding.hpp"
#include "embeddings/embedding_models.hpp"
#include "embeddings/embedding_text.hpp"
#include "engine/embedding_server.hpp"
#include "indexing/chunk_store/chunk_statements.hpp"
#include "indexing/chunk_store/chunk_sync.hpp"
#include "indexing/embed_on_open_statements.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"

namespace ostrel::indexing {

namespace {

auto logger() { return log::get("ostrel_lib::services::embed_on_open"); }

// What the job ends with: the chunks it embedded, or that the id's row belongs to a file and
// nothing was written.
struct BufferOutcome {
    std::uint64_t embedded = 0;
    bool belongs_to_file = false;
};

// What the waiting caller and the job share. The job holds it (and its own copies of the texts)
// through a shared pointer, since after a time-out it outlives the call.
struct OpenEmbeddingRun {
    std::string id;
    std::string path;
    std::string content;
    std::string title;

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;      // the job has left its outcome
    bool abandoned = false; // the caller gave up: the job may store nothing more
    std::optional<Result<BufferOutcome>> outcome;

    BufferDocument document() const { return {id, path, content, title}; }
};

// Runs one writing step of the job unless the caller has given up; the caller takes the same
// lock to give up, so no step of an abandoned job runs after that.
template <class Step>
auto unless_abandoned(OpenEmbeddingRun& run, Step&& step) -> decltype(step())
{
    std::lock_guard lock(run.mutex);
    if (run.abandoned)
        return fail("abandoned after the time limit");
    return step();
}

// The job: the row, the chunks, then the new chunks' vectors in batches of 32, each batch stored
// (in one transaction) only while the caller still waits. The provider is dropped when it ends.
Result<BufferOutcome> embed_buffer_document(App& app, Database& database, OpenEmbeddingRun& run)
{
    const BufferDocument document = run.document();
    if (!OSTREL_TRY(unless_abandoned(run, [&] { return upsert_buffer_index_row(database, document); })))
        return BufferOutcome{.belongs_to_file = true};
    const ChunkSyncResult synced = OSTREL_TRY(unless_abandoned(
        run, [&] { return sync_document_chunks(database, document.id, document.content, document.title); }));
    if (synced.new_ids.empty())
        return fail("buffer produced no chunks");

    const EmbeddingModel model = OSTREL_TRY(load_default_embedding_model(database));
    auto provider = OSTREL_TRY(engine::local_embedder_for_model(app, model.name));
    const auto rows = OSTREL_TRY(embeddings::load_chunk_texts(database, synced.new_ids));
    if (rows.empty())
        return BufferOutcome{};
    const VecTableName table = OSTREL_TRY(embeddings::resolve_active_vec_table(database));
    BufferOutcome outcome;
    for (std::size_t first = 0; first < rows.size(); first += embeddings::kEmbedBatchSize) {
        const std::size_t count = std::min(embeddings::kEmbedBatchSize, rows.size() - first);
        const std::vector<embeddings::ChunkTextRow> batch(rows.begin() + static_cast<std::ptrdiff_t>(first),
                                                          rows.begin() + static_cast<std::ptrdiff_t>(first + count));
        std::vector<std::string> texts;
        texts.reserve(count);
        for (const auto& row : batch)
            texts.emplace_back(embeddings::fit_embedding_text(embeddings::chunk_embedding_text(row.content, row.section_path)));
        auto vectors = provider->embed_texts(texts);
        if (!vectors)
            return fail(embeddings::kEmbedFailure, ": ", vectors.error().message());
        OSTREL_TRY_VOID(unless_abandoned(
            run, [&] { return embeddings::store_chunk_embeddings(database, batch, *vectors, table, model.id); }));
        outcome.embedded += count;
    }
    return outcome;
}

// The rollback, for a row that is still editor-only: a row that became a file's meanwhile (a
// draft saved under a name while it was embedded) keeps its data.
void roll_back(Database& database, std::string_view document_id)
{
    auto stored = load_document_file_path(database, document_id);
    if (stored && *stored && !(*stored)->starts_with(kVirtualPathPrefix)) {
        logger()->warn("[EmbedOnOpen] rollback skipped for {}: its index row now belongs to {}", document_id, **stored);
        return;
    }
    rollback_embed_on_open(database, document_id);
}

std::string elapsed_since(std::chrono::steady_clock::time_point start)
{
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return millis.count() < 1000 ? str_cat(millis.count(), "ms") : fmt::format("{:.2f}s", millis.count() / 1000.0);
}

} // namespace

Result<bool> document_has_chunks(Database& database, std::string_view document_id)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare("SELECT EXISTS(SELECT 1 FROM chunks WHERE document_id = ?1)"));
    OSTREL_TRY_VOID(statement.bind(1, document_id));
    if (!OSTREL_TRY(statement.step()))
        return false;
    return OSTREL_TRY(statement.get<std::int64_t>(0)) != 0;
}

void embed_document_on_open(App& app, Database& database, std::string_view document_id, std::string_view path,
                            std::string_view content, std::string_view title, std::chrono::milliseconds limit)
{
    const auto start = std::chrono::steady_clock::now();
    if (!path.starts_with(kVirtualPathPrefix)) {
        logger()->warn("[EmbedOnOpen] skipped for {}: {} is no editor-only document", document_id, path);
        return;
    }
    // A runtime that is shutting down takes no more work; the turn goes on unindexed.
    if (app.runtime().stopped())
        return;
    // An abandoned job may outlive this call: it keeps the shared database alive with it.
    std::shared_ptr<Database> held = app.services().try_get<Database>();
    if (held.get() != &database)
        held = std::shared_ptr<Database>(std::shared_ptr<Database>{}, &database);
    auto run = std::make_shared<OpenEmbeddingRun>();
    run->id = document_id;
    run->path = path;
    run->content = content;
    run->title = title;
    app.runtime().spawn_blocking([&app, held, run] {
        auto outcome = embed_buffer_document(app, *held, *run);
        bool abandoned = false;
        {
            std::lock_guard lock(run->mutex);
            run->outcome = std::move(outcome);
            run->done = true;
            abandoned = run->abandoned;
        }
        run->finished.notify_all();
        if (abandoned)
            logger()->info("[EmbedOnOpen] abandoned embedding of {} ended; nothing of it was kept", run->id);
    });

    std::unique_lock lock(run->mutex);
    if (!run->finished.wait_until(lock, start + limit, [&] { return run->done; })) {
        run->abandoned = true;
        lock.unlock();
        logger()->warn("[EmbedOnOpen] timed out after {}s for {} — rolling back (will retry next turn)",
                       std::chrono::duration<double>(limit).count(), document_id);
        roll_back(database, document_id);
        return;
    }
    const Result<BufferOutcome> outcome = std::move(*run->outcome);
    lock.unlock();

    if (!outcome) {
        logger()->warn("[EmbedOnOpen] failed for {} — rolling back (semantic recall degrades to unindexed): {}",
                       document_id, outcome.error().message());
        roll_back(database, document_id);
        return;
    }
    if (outcome->belongs_to_file) {
        logger()->warn("[EmbedOnOpen] skipped for {}: its index row belongs to a file, not to an editor-only document",
                       document_id);
        return;
    }
    auto marked = mark_open_document_embedded(database, document_id);
    if (!marked || *marked == 0) {
        logger()->info("[EmbedOnOpen] {} was discarded mid-embed — rolling back", document_id);
        roll_back(database, document_id);
        return;
    }
    if (auto recalculated = recalculate_indexing_stats(database); !recalculated)
        logger()->warn("[EmbedOnOpen] stats recalc failed: {}", recalculated.error().message());
    logger()->info("[EmbedOnOpen] indexed ephemeral doc {} from buffer: {} chunks embedded in {}", document_id,
                   outcome->embedded, elapsed_since(start));
    app.emit("indexing:document-embedded", std::string(document_id));
}

} // namespace ostrel::indexing

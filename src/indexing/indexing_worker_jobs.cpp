/*
 * Carries out one claimed indexing job and reports its progress to the app as events. Control
 * enters at the dispatcher, which turns away jobs with too many attempts and jobs of deleted
 * documents, then picks the work by operation name. Chunking reads the file, syncs its chunks and,
 * if vectors are missing, queues a separate embed job instead of embedding in place. A success or
 * failure is only returned from here; the worker loop writes it to the queue and decides on
 * retries.
 */
#include "indexing/indexing_worker_jobs.hpp"

#include <string>

#include "database/database.hpp"
#include "database/neighbours/embedding_rollback.hpp"
#include "embeddings/chunk_embedding.hpp"
#include "embeddings/embedding_models.hpp"
#include "engine/embedding_provider.hpp"
#include "engine/embedding_server.hpp"
#include "filesystem/file_read.hpp"
#include "indexing/chunk_store/chunk_statements.hpp"
#include "indexing/chunk_store/chunk_sync.hpp"
#include "indexing/chunk_store/run_chunk_document.hpp"
#include "indexing/indexing_worker_statements.hpp"
#include "shell/app.hpp"
#include "util/decode_messages.hpp"
#include "util/log.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::indexing {

namespace {

auto logger() { return log::get("ostrel_lib::services::indexing_worker"); }

// A 32-bit float as JSON in its shortest decimal form: 0.3f is written 0.3, not 0.30000001192092896.
double json_f32(float value) { return std::stod(decode::format_shortest(value)); }

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx): "é" is C3 A9, where C3
// counts and A9 does not, giving 1. The count is right only for valid UTF-8, which
// read_document_text ensures.
std::size_t count_characters(std::string_view text)
{
    std::size_t characters = 0;
    for (unsigned char byte : text)
        characters += (byte & 0xC0) != 0x80 ? 1 : 0;
    return characters;
}

// The file as UTF-8 text; never fails: an unreadable file is logged and reads as empty. Only a
// regular file is read, and never more than the chunk store's limit, so a FIFO or a device under
// a note's name cannot hold the worker.
std::string read_document_text(const std::string& path, std::string_view document_id)
{
    auto read = read_regular_file_up_to(path, kMaxChunkedFileBytes);
    if (read && utf8::is_valid(*read))
        return std::move(*read);
    const std::string cause = read ? "stream did not contain valid UTF-8" : read.error().message();
    logger()->warn("Failed to read file {} for document {}: {}", path, document_id, cause);
    return {};
}

// The embed job inherits the priority and model of the chunk job. A foreign key error means that a
// row the new job refers to is gone, so it counts as success; any other error fails the chunk job,
// which the worker may then retry.
Result<void> queue_embedding(Database& database, const IndexingJob& job)
{
    auto queued = enqueue_indexing_job(database, job.document_id, "embed",
                                       priority_value(normalize_priority(job.priority)), job.model_id);
    if (queued) {
        logger()->info("Scheduled embed job for document {}", job.document_id);
        return ok();
    }
    if (is_foreign_key_error(queued.error())) {
        logger()->warn("Skipping embed enqueue for document {} — FK constraint: {}", job.document_id,
                       queued.error().message());
        return ok();
    }
    return fail(queued.error());
}

} // namespace

// The operation is passed apart from the job because the two can differ: a "reindex" job reports
// its chunking steps as "chunk". The job id ties the events together.
void emit_job_progress(App& app, const IndexingJob& job, std::string_view operation, std::string_view status,
                       float progress, std::string_view message)
{
    nlohmann::ordered_json payload;
    payload["jobId"] = job.id;
    payload["documentId"] = job.document_id;
    payload["operation"] = operation;
    payload["status"] = status;
    payload["progress"] = json_f32(progress);
    payload["message"] = message;
    app.emit("indexing:progress", payload);
}

// Looks for SQLite's message or its extended result code anywhere in the text, so a prefix put
// before the original error does not hide it. The worker fails such a job without a retry.
bool is_foreign_key_error(const Error& error)
{
    const std::string& text = error.message();
    return text.find("FOREIGN KEY constraint failed") != std::string::npos ||
           text.find("Error code 787") != std::string::npos;
}

Result<void> process_chunk_job(App& app, Database& database, const IndexingJob& job)
{
    auto found = load_document_title_and_path(database, job.document_id);
    if (!found)
        return fail("Document not found in index: ", found.error().message());
    // An unreadable, non-UTF-8 or blank file ends the job as a success just below. The sync is not
    // reached then, so this function leaves the stored chunks as they are.
    const std::string text = read_document_text(found->file_path, job.document_id);
    if (trim_white_space(text).empty()) {
        logger()->warn("Document {} has no content to chunk, skipping", job.document_id);
        return ok();
    }
    emit_job_progress(app, job, "chunk", "processing", 0.3F,
                      "Chunking " + std::to_string(count_characters(text)) + " chars...");

    const ChunkSyncResult synced = OSTREL_TRY(sync_document_chunks(database, job.document_id, text, found->title));
    logger()->info("Synced document {}: {} unchanged, {} new, {} deleted", job.document_id,
                   synced.unchanged_ids.size(), synced.new_ids.size(), synced.deleted_ids.size());
    emit_job_progress(app, job, "chunk", "processing", 0.7F,
                      std::to_string(synced.total_chunks) + " chunks (" + std::to_string(synced.new_ids.size()) +
                          " new, " + std::to_string(synced.unchanged_ids.size()) + " unchanged)");

    // New chunks have no vectors yet. Without new ones, the check below still catches unchanged
    // chunks that an earlier embed job never got to.
    if (!synced.new_ids.empty())
        return queue_embedding(database, job);
    // A failed check counts as nothing left to embed.
    if (has_unembedded_chunks(database, job.document_id).value_or(false))
        return queue_embedding(database, job);
    // The event goes out only when the call reports a count above zero, so chunking an already
    // marked document again does not announce it a second time.
    if (OSTREL_TRY(mark_document_embedded_once(database, job.document_id)) > 0)
        app.emit("indexing:document-embedded", job.document_id);
    logger()->info("Document {} fully embedded, no new embed needed", job.document_id);
    return ok();
}

Result<void> process_embed_job(App& app, Database& database, const IndexingJob& job)
{
    // A model id on the job wins over the default model.
    const EmbeddingModel model = job.model_id ? OSTREL_TRY(load_embedding_model_by_id(database, *job.model_id))
                                              : OSTREL_TRY(load_default_embedding_model(database));
    emit_job_progress(app, job, "embed", "processing", 0.2F, "Using model: " + model.name);
    // The worker searches a failed job's message for "not downloaded" and "embedding sidecar" to
    // choose its long pause, so errors from here must keep that wording.
    auto embedder = OSTREL_TRY(engine::local_embedder_for_model(app, model.name));
    emit_job_progress(app, job, "embed", "processing", 0.5F, "Generating embeddings...");
    logger()->info("Starting embed for document {} with model {}", job.document_id, model.name);

    // The list is read anew on each run, so a retry asks only for chunks that still lack a vector.
    const auto ids = OSTREL_TRY(list_unembedded_chunk_ids(database, job.document_id));
    if (ids.empty()) {
        logger()->info("Document {} has no un-embedded chunks, skipping", job.document_id);
        return ok();
    }
    const std::uint64_t embedded = OSTREL_TRY(embeddings::embed_chunks(database, ids, *embedder, model.id));
    emit_job_progress(app, job, "embed", "processing", 0.9F, "Embedded " + std::to_string(embedded) + " chunks");
    // Marked only after embedding succeeded, and before the event, so a listener that reads the
    // document finds the mark in place.
    OSTREL_TRY_VOID(mark_document_embedded(database, job.document_id));
    logger()->info("Embed complete for document {}: {} chunks embedded", job.document_id, embedded);
    app.emit("indexing:document-embedded", job.document_id);
    return ok();
}

// With a limit of 3, claims 1 to 3 do the work and a claim with attempts at 4 fails at once. The
// worker then sees no attempts left and marks the document as failed.
Result<void> carry_out_job(App& app, Database& database, const IndexingJob& job)
{
    // Every earlier claim of this job ended without an outcome: running it again would most
    // likely end the program again, at every start.
    if (job.attempts > kMaxJobAttempts)
        return fail(std::string(kUnfinishedAttemptsMessage));
    // A document deleted while its job waited is no error: success lets the worker complete the
    // job instead of retrying it.
    if (!OSTREL_TRY(document_exists(database, job.document_id))) {
        logger()->info("Skipping job {} — document {} deleted", job.id, job.document_id);
        return ok();
    }
    if (job.operation == "chunk")
        return process_chunk_job(app, database, job);
    if (job.operation == "embed")
        return process_embed_job(app, database, job);
    if (job.operation == "reindex" || job.operation == "delete") {
        // The embeddings go while the document's chunk rows still exist, then the chunks
        // themselves. For "reindex" the chunk step follows on the emptied document, so its text is
        // chunked from scratch; "delete" ends here. If a step fails, a retry starts again from the
        // first removal.
        OSTREL_TRY_VOID(remove_document_embeddings(database, job.document_id));
        OSTREL_TRY_VOID(delete_document_chunks(database, job.document_id));
        return job.operation == "reindex" ? process_chunk_job(app, database, job) : ok();
    }
    return fail("Unknown operation: ", job.operation);
}

} // namespace ostrel::indexing

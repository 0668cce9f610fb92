#include "indexing/document_indexing.hpp"

#include "database/database.hpp"
#include "database/neighbours/embedding_rollback.hpp"
#include "embeddings/embed_document_chunks.hpp"
#include "filesystem/file_read.hpp"
#include "indexing/chunk_store/chunk_sync.hpp"
#include "indexing/chunk_store/run_chunk_document.hpp"
#include "indexing/indexing_switch.hpp"
#include "indexing/indexing_worker_statements.hpp"
#include "indexing_queue/indexing_queue.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::indexing {

namespace {

auto logger() { return log::get("ostrel_lib::commands::indexing"); }

struct SavedDocument {
    std::string id;
    std::string title;
};

// The row whose stored path is `file_path` byte for byte.
Result<SavedDocument> find_document_for_path(Database& database, std::string_view file_path)
{
    auto lookup = [&]() -> Result<SavedDocument> {
        auto connection = database.lock();
        auto row = OSTREL_TRY(connection->prepare("SELECT id, title FROM document_index WHERE file_path = ?1"));
        OSTREL_TRY_VOID(row.bind(1, file_path));
        if (!OSTREL_TRY(row.step()))
            return fail("Query returned no rows");
        return SavedDocument{OSTREL_TRY(row.get<std::string>(0)), OSTREL_TRY(row.get<std::string>(1))};
    };
    auto found = lookup();
    if (!found)
        return fail(kDocumentNotIndexed, found.error().message());
    return found;
}

// The saved file as UTF-8 text. Only a regular file is opened, and no more than the chunk store's
// limit is read, so a named pipe under a document's name cannot hold the window's thread.
Result<std::string> read_saved_text(std::string_view file_path)
{
    std::string text = OSTREL_TRY(read_regular_file_up_to(std::string(file_path), kMaxChunkedFileBytes));
    if (!utf8::is_valid(text))
        return fail("stream did not contain valid UTF-8");
    return text;
}

} // namespace

Result<void> notify_document_saved(Database& database, const OstrelConfig& config, std::string_view file_path)
{
    // The system's own files (settings, prompts) are never indexed; nothing is read for them.
    if (file_path.find("/.config/") != std::string_view::npos)
        return ok();
    if (!read_indexing_enabled(database).value_or(false))
        return ok();
    // Settings that cannot be loaded have no roots, and a file under no root is not indexed.
    auto settings = load_user_config(config);
    if (!settings || !should_index_path(settings->workspaces.roots, file_path))
        return ok();

    const SavedDocument document = OSTREL_TRY(find_document_for_path(database, file_path));
    const std::string text = OSTREL_TRY(read_saved_text(file_path));
    if (trim_white_space(text).empty())
        return ok();
    // A save that only kept or removed chunks leaves nothing to embed. The job of new chunks is
    // queued in the sync's own commit; a failure to queue it leaves them for the next scheduling.
    const ChunkSyncResult synced = OSTREL_TRY(sync_document_chunks(
        database, document.id, text, document.title, [&](Connection& connection, const ChunkSyncResult&) {
            (void)enqueue_indexing_job(connection, document.id, "embed", priority_value(JobPriority::Modified),
                                       std::nullopt);
        }));
    logger()->info("Document saved: {} — {} unchanged, {} new, {} deleted chunks", file_path,
                   synced.unchanged_ids.size(), synced.new_ids.size(), synced.deleted_ids.size());
    return ok();
}

Result<std::uint64_t> index_document(App& app, Database& database, std::string_view document_id,
                                     const std::optional<std::string>& model_name)
{
    if (OSTREL_TRY(run_chunk_document(database, document_id)).empty())
        return 0;
    const std::uint64_t embedded =
        OSTREL_TRY(embeddings::run_embed_document_chunks(app, database, document_id, model_name));
    if (embedded > 0) {
        OSTREL_TRY_VOID(mark_document_embedded(database, document_id));
        app.emit("indexing:document-embedded", std::string(document_id));
    }
    return embedded;
}

Result<std::uint64_t> reindex_document(App& app, Database& database, std::string_view document_id,
                                       const std::optional<std::string>& model_name)
{
    OSTREL_TRY_VOID(remove_document_embeddings(database, document_id));
    return index_document(app, database, document_id, model_name);
}

} // namespace ostrel::indexing

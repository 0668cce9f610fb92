/*
 * Switches indexing for one root and brings its documents into line with the new state, which is
 * also the return value. The setting is changed first. Turning it off removes embeddings and
 * resets chunks; turning it on indexes the files found and then queues a chunk job for each known
 * document.
 */
#include "database/indexing_stats_refresh.hpp"
#include "database/neighbours/embedding_rollback.hpp"
#include "documents/document_statements.hpp"
#include "documents/log_targets.hpp"
#include "documents/workspace_root_operations.hpp"
#include "indexing_queue/indexing_queue.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"
#include "util/log.hpp"

namespace ostrel::documents {

Result<bool> flip_root_indexing(const OstrelConfig& config, Database& database, std::string_view path,
                                const RootIntake& intake)
{
    const std::string resolved = OSTREL_TRY(resolve_root_path(path));
    bool indexing = false;
    OSTREL_TRY(update_user_config(config, [&](UserConfig& settings) -> Result<void> {
        for (WorkspaceRoot& root : settings.workspaces.roots) {
            // Both sides are compared in resolved form, so different spellings of one folder can
            // match. A stored root that cannot be resolved is passed over.
            const auto stored = resolve_root_path(root.path);
            if (stored && *stored == resolved) {
                root.indexing = !root.indexing;
                indexing = root.indexing;
                // Stops at the first match, so one call flips one root only.
                return ok();
            }
        }
        return fail("Root not found: ", path);
    }));

    const auto logger = log::get(std::string(kWorkspaceLogTarget));
    if (!indexing) {
        const auto ids = OSTREL_TRY(root_document_ids(database, resolved));
        // Results are ignored on purpose, so that one document's failure does not keep the rest
        // from being cleaned.
        for (const std::string& id : ids) {
            (void)remove_document_embeddings(database, id);
            (void)reset_document_chunks(database, id);
        }
        logger->info("Indexing OFF for {}: cleaned {} documents", resolved, ids.size());
        (void)recalculate_indexing_stats(database);
        return false;
    }

    // Either callback may be empty; then only documents already in the database are queued.
    if (intake.scan_markdown_files && intake.index_document_file) {
        // A failed scan counts as no files; each file's own failure is left for the next sync.
        if (auto files = intake.scan_markdown_files(resolved)) {
            for (const std::filesystem::path& file : *files)
                (void)intake.index_document_file(file);
        }
    }
    // Read after the files are indexed, so that documents just added are queued too.
    const auto ids = OSTREL_TRY(root_document_ids(database, resolved));
    std::size_t scheduled = 0;
    // Only successful requests are counted, so the logged number can be lower than the number of
    // documents.
    for (const std::string& id : ids)
        scheduled += indexing::schedule_indexing_job(database, id, "chunk", indexing::JobPriority::Bulk, std::nullopt) ? 1 : 0;
    logger->info("Indexing ON for {}: scheduled {} documents", resolved, scheduled);
    return true;
}

} // namespace ostrel::documents

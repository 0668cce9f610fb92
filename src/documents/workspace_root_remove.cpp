#include "database/indexing_stats_refresh.hpp"
#include "database/neighbours/embedding_rollback.hpp"
#include "documents/document_statements.hpp"
#include "documents/log_targets.hpp"
#include "documents/workspace_root_operations.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"
#include "util/decode_messages.hpp"
#include "util/log.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::documents {

Result<std::vector<std::string>> root_document_ids(Database& database, std::string_view root)
{
    return select_document_ids_under_folder(database, root);
}

Result<void> remove_root_from_config(const OstrelConfig& config, Database& database, RootWatcher* watcher,
                                     std::string_view path)
{
    const Result<std::string> resolved = resolve_root_path(path);
    OSTREL_TRY(update_user_config(config, [&](UserConfig& settings) -> Result<void> {
        auto& roots = settings.workspaces.roots;
        const std::size_t before = roots.size();
        std::erase_if(roots, [&](const WorkspaceRoot& root) {
            if (resolved) {
                const auto stored = resolve_root_path(root.path);
                return stored && *stored == *resolved;
            }
            // The requested folder is gone; the root stored under exactly that text is the one
            // meant, so a deleted or unmounted root can still be taken off the list.
            return root.path == path;
        });
        if (roots.size() != before)
            return ok();
        if (!resolved)
            return fail(resolved.error());
        return fail("Root not found: ", path);
    }));

    // The folder the root named: canonical when it still exists, else its stored text.
    const std::string root_text = resolved ? *resolved : normalize_path_string(path);
    const auto logger = log::get(std::string(kWorkspaceLogTarget));
    if (watcher) {
        if (auto unwatched = watcher->unwatch_path(root_text); !unwatched)
            logger->warn("Failed to unwatch removed root {}: {}", decode::quote(root_text), unwatched.error().message());
    }

    const auto ids = OSTREL_TRY(root_document_ids(database, root_text));
    for (const std::string& id : ids) {
        (void)remove_document_embeddings(database, id);
        (void)purge_document_rows(database, id);
    }
    if (!ids.empty()) {
        logger->info("Removed workspace root {}: cleaned {} indexed documents", root_text, ids.size());
        (void)recalculate_indexing_stats(database);
    }
    return ok();
}

} // namespace ostrel::documents

/*
 * Looks up one document, decides from its stored path whether it is ephemeral, and only then
 * removes its index data, drops its cache entry and refreshes the statistics.
 */
#include "documents/ephemeral_discard.hpp"

#include "database/indexing_stats_refresh.hpp"
#include "database/neighbours/embedding_rollback.hpp"
#include "documents/document_statements.hpp"
#include "documents/log_targets.hpp"
#include "util/log.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::documents {
namespace {

bool is_ephemeral(std::string_view path, const std::optional<std::vector<WorkspaceRoot>>& roots)
{
    if (path.starts_with("virtual://"))
        return true;
    // An empty list of roots is not the same as none: it passes this check, and the path is then
    // compared with no root at all.
    if (path.starts_with("ostrel://") || !roots)
        return false;
    std::vector<std::string> root_paths;
    root_paths.reserve(roots->size());
    for (const WorkspaceRoot& root : *roots)
        root_paths.push_back(root.path);
    return !find_root_for_path(path, root_paths).has_value();
}

} // namespace

Result<void> discard_ephemeral_index_data(Database& database, const std::optional<std::vector<WorkspaceRoot>>& roots,
                                          std::string_view key, const ForgetChunkCacheEntry& forget)
{
    const auto found = OSTREL_TRY(lookup_document_id_and_path(database, key));
    if (!found || !is_ephemeral(found->file_path, roots))
        return ok();
    // Uses the id from the lookup because `key` may be a path. The statistics come after the
    // removal so that they count what is left.
    rollback_embed_on_open(database, found->id);
    if (forget)
        forget(found->id);
    (void)recalculate_indexing_stats(database);
    log::get(std::string(kDocumentsLogTarget))->info("[Documents] discarded ephemeral doc index data for {}", found->id);
    return ok();
}

} // namespace ostrel::documents

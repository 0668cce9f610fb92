/*
 * Clears leftovers in three passes over the database and the application data folder: virtual
 * documents, then import staging folders, then the general garbage collection. The passes share no
 * result, and a failure in either of the first two is logged without stopping the next. The
 * starter hands the task to the runtime with a delay and runs it inside run_job_guarded.
 */
#include "app/startup_cleanup.hpp"

#include <optional>
#include <system_error>
#include <vector>

#include "app/background_tasks.hpp"
#include "convert/staging/import_staging.hpp"
#include "database/database.hpp"
#include "database/gc/garbage_collector.hpp"
#include "settings/eviction_roots.hpp"
#include "settings/ostrel_config.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"
#include "util/uuid.hpp"

namespace ostrel {

namespace {

auto logger() { return log::get("ostrel_lib"); }

// Dropped vector tables, removed queue jobs and the vacuum flag are not part of this sum. A run
// that removed 3 queue jobs and nothing else has a total of 0 and so writes no summary line, while
// describe names those fields whenever the line is written.
std::uint64_t counted_total(const GCStats& stats)
{
    return stats.orphaned_chunks_removed + stats.orphaned_embeddings_removed + stats.stale_index_entries_removed +
           stats.orphaned_vectors_removed + stats.ephemeral_docs_evicted;
}

std::string describe(const GCStats& stats)
{
    return str_cat("orphaned_chunks_removed: ", stats.orphaned_chunks_removed,
                   ", orphaned_embeddings_removed: ", stats.orphaned_embeddings_removed,
                   ", stale_index_entries_removed: ", stats.stale_index_entries_removed,
                   ", orphaned_vectors_removed: ", stats.orphaned_vectors_removed,
                   ", inactive_vec_tables_dropped: ", stats.inactive_vec_tables_dropped,
                   ", orphaned_queue_jobs_removed: ", stats.orphaned_queue_jobs_removed,
                   ", ephemeral_docs_evicted: ", stats.ephemeral_docs_evicted,
                   ", vacuum_run: ", stats.vacuum_run ? "true" : "false");
}

} // namespace

std::size_t prune_stale_import_staging(const std::filesystem::path& app_data_dir, std::chrono::seconds max_age,
                                       const std::set<std::string>& referenced_ids)
{
    // A draft may hold its id in another text form than the folder's name: both are compared in
    // canonical form.
    std::set<std::string> referenced;
    // The lookup in the loop below is an exact text match, so only ids that parse enter the set;
    // text that is no UUID protects no folder.
    for (const auto& id : referenced_ids)
        if (auto canonical = parse_uuid_text(id))
            referenced.insert(*canonical);
    // The clock is read once, so all folders are measured against the same instant, and it is the
    // file clock, so modification times subtract from it without conversion.
    auto now = std::filesystem::file_time_type::clock::now();
    std::size_t removed = 0;
    for (const auto& folder : convert::list_import_staging(app_data_dir)) {
        if (referenced.contains(folder.id))
            continue;
        // A folder dated ahead of the clock has a negative age; this test keeps it whatever limit
        // the caller passes.
        if (folder.modified > now)
            continue;
        // With the 30-day limit of 2592000 s, a folder of exactly that age stays and one half a
        // second older goes.
        if (now - folder.modified <= max_age)
            continue;
        // The error_code form of remove_all reports a file system failure here instead of
        // throwing, so one folder that cannot be deleted neither ends the loop nor is counted.
        std::error_code error;
        std::filesystem::remove_all(folder.path, error);
        if (!error)
            ++removed;
    }
    return removed;
}

void startup_cleanup_task(App& app)
{
    auto database = app.services().try_get<Database>();
    auto config = app.services().try_get<OstrelConfig>();
    if (!database || !config)
        return;
    const auto& app_data = config->app_data_dir();

    if (auto pruned = prune_virtual_documents(*database, app_data); !pruned)
        logger()->warn("Startup virtual-orphan GC failed: {}", pruned.error().message());

    if (auto referenced = read_referenced_import_ids(*database)) {
        auto removed = prune_stale_import_staging(app_data, kStagingMaxAge, *referenced);
        if (removed > 0)
            logger()->info("Startup GC removed {} stale import staging folder(s)", removed);
    } else {
        logger()->warn("Startup GC: drafts' import ids unreadable — keeping every import staging folder");
    }

    auto roots = eviction_roots(*config, "ostrel_lib", "Startup GC");
    auto collected = collect_garbage(*database, FileCheck::Check, roots);
    if (!collected) {
        logger()->warn("Startup GC failed: {}", collected.error().message());
        return;
    }
    if (auto total = counted_total(*collected); total > 0)
        logger()->info("Startup GC cleaned {} items: {}", total, describe(*collected));
}

void start_startup_cleanup_task(App& app)
{
    // Both lambdas hold app by reference, so it must still exist when the delay has passed.
    app.runtime().after(kStartupCleanupDelay, [&app] { run_job_guarded("startup_cleanup_task", [&app] { startup_cleanup_task(app); }); });
}

} // namespace ostrel

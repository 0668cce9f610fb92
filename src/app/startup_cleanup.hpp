#pragma once

// The start-up clean-up, run once 3 s after start-up: the database's garbage collection and the
// removal of import staging folders nobody needs any more.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <set>
#include <string>

namespace ostrel {

class App;

// An import staging folder older than this, and referenced by no draft, is stale.
inline constexpr std::chrono::seconds kStagingMaxAge{30 * 24 * 60 * 60};

// Removes every staging folder (convert::list_import_staging: names in any UUID text form) whose
// id `referenced_ids` does not hold (both compared in canonical form) and whose age (now minus its modification time, sub-second precise) is strictly above
// `max_age`; a folder modified in the future stays. Gives the number removed; a removal that fails
// is skipped silently.
std::size_t prune_stale_import_staging(const std::filesystem::path& app_data_dir, std::chrono::seconds max_age,
                                       const std::set<std::string>& referenced_ids);

// The clean-up itself, on the calling thread, with `Database` and `OstrelConfig` from the
// registry (nothing happens without them):
// 1. the pass over virtual documents ("Startup virtual-orphan GC failed: <error>");
// 2. the staging prune with the import ids that drafts still name ("Startup GC removed <n> stale
//    import staging folder(s)"). When those ids cannot be read the prune is SKIPPED: with an
//    empty set it would delete the pictures of live drafts;
// 3. the garbage collection with file checks, over the resolved workspace roots of the settings,
//    or over no roots (only `virtual://` rows evictable) when a settings recovery is pending or the
//    settings cannot be read ("Startup GC: settings recovery pending — skipping external
//    eviction", "Startup GC: user config unreadable — skipping external eviction: <error>");
//    "Startup GC failed: <error>", or "Startup GC cleaned <n> items: <fields>" for n above 0.
void startup_cleanup_task(App& app);

// startup_cleanup_task on a worker, once, kStartupCleanupDelay from now.
void start_startup_cleanup_task(App& app);

} // namespace ostrel

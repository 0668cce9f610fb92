/*
 * Works out the roots afresh from the settings on each request and hands them, with the caller's
 * file check, to the collector, whose result or error comes back unchanged.
 */
#include "document_files/inspect/garbage_collection_run.hpp"

#include "document_files/inspect/log_target.hpp"
#include "settings/eviction_roots.hpp"
#include "settings/ostrel_config.hpp"

namespace ostrel {

std::optional<std::vector<std::string>> eviction_roots_for_gc(const OstrelConfig& config)
{
    return eviction_roots(config, k_inspect_log_target, "GC command");
}

Result<GCStats> run_requested_garbage_collection(Database& database, const OstrelConfig& config, FileCheck file_check)
{
    return collect_garbage(database, file_check, eviction_roots_for_gc(config));
}

} // namespace ostrel

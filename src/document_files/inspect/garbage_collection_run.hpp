#pragma once

// One run of the database's garbage collector on the page's request: the same collector that runs
// at start-up, with the workspace roots of the current settings protecting their documents from
// eviction.

#include <optional>
#include <string>
#include <vector>

#include "database/gc/garbage_collector.hpp"
#include "util/result.hpp"

namespace ostrel {

class Database;
class OstrelConfig;

// The roots that protect documents from eviction (settings/eviction_roots.hpp), with the warnings
// beginning "GC command".
std::optional<std::vector<std::string>> eviction_roots_for_gc(const OstrelConfig& config);

// The collector over `eviction_roots_for_gc`, with the files of index rows tested when
// `file_check` says so. Fails with SQLite's message when the collector fails; what it deleted
// before the failure stays deleted.
Result<GCStats> run_requested_garbage_collection(Database& database, const OstrelConfig& config, FileCheck file_check);

} // namespace ostrel

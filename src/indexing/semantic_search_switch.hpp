#pragma once

// Turning background indexing and semantic search on and off. The switch is the setting
// `indexing_enabled` (indexing_switch.hpp); the worker is the shared `IndexingWorker`. Each turn of
// the switch is announced to the page with "indexing:settings-changed" and the new state as a bare
// boolean, after the switch is stored, so a page that reacts and reads it sees the new value.
// Nothing is rolled back: a step that fails leaves the steps before it done.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel {

class App;
class Database;
class IndexingWorker;
class DocumentIntake;
struct WorkspaceRoot;

inline constexpr std::string_view kIndexingSettingsChanged = "indexing:settings-changed";

// Stores the switch, starts the worker (on) or clears its running flag (off) without waiting,
// and announces the state. A failed store fails with SQLite's message and does nothing else.
Result<void> set_indexing_enabled(App& app, Database& database, const std::shared_ptr<IndexingWorker>& worker,
                                  bool enabled);

struct EnableSemanticSearchResult {
    std::string model;                    // the default embedding model's name
    std::uint64_t documents_scheduled = 0; // chunk jobs this call added
};

// {"model", "documentsScheduled"}.
nlohmann::ordered_json to_json(const EnableSemanticSearchResult& result);

// Proves that the default embedding model embeds (failing, with nothing stored, with "No default
// embedding model: ...", the engine's message, or "The embedding model '<m>' isn't ready.
// Download it in Settings → Models to enable semantic search."), then stores "true", starts the
// worker, brings the files of every indexing root into the index, queues the missing chunk and
// embed jobs (priority 0), logs the counts and announces `true`. An unreadable settings file or
// an unresolvable root only shrinks what is indexed.
Result<EnableSemanticSearchResult> enable_semantic_search(App& app, Database& database,
                                                          const std::shared_ptr<IndexingWorker>& worker);

// Clears the worker's running flag, waits until the job in hand (if any) is done, stores "false"
// and announces `false`. Chunks, embeddings and queued jobs stay.
Result<void> disable_semantic_search(App& app, Database& database, IndexingWorker& worker);

// The files of the roots whose indexing is on, in the settings' order, each root's files in the
// scanner's order. A root that does not resolve, or whose scan fails, adds nothing.
std::vector<std::filesystem::path> collect_root_files(const std::vector<WorkspaceRoot>& roots, DocumentIntake& intake);

} // namespace ostrel

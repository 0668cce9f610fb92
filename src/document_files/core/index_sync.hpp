#pragma once

// Where the document index and the files under the workspace roots disagree. The report lists
// the scanned files without a row (`newFiles`), the scanned files whose bytes differ from what
// was indexed (`changedFiles`, by the rule of sync_change_rule.hpp), and the rows whose file is
// gone (`deletedFiles`). No row of `document_index` is changed; the page applies the report.
//
// A root that cannot be reached (its folder cannot be inspected, or its scan fails, as for an
// unmounted disk or a network share that is away) is not taken as emptied: rows under it are
// never reported as deleted while it is away, since the page would then drop their chunks and
// embeddings. Rows whose path holds "://" have no file and are never reported either.
//
// The one write: with the setting `indexing_enabled` exactly "true", every indexed document that
// has no chunks yet and lies under a root with indexing on gets a pending "chunk" job at the
// background priority (not for "ostrel://" rows, files under "/.config/", or playbooks).
//
// While a settings recovery is pending nothing is looked at and the report is empty. Unreadable
// settings count as no roots. The indexed paths are read with their hashes in one statement, and
// the queued jobs are written in one transaction (a job that cannot be queued is logged and
// skipped).

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel {
class Database;
class OstrelConfig;
} // namespace ostrel

namespace ostrel::document_files {

struct SyncDiff {
    std::vector<std::string> new_files;     // in scan order
    std::vector<std::string> changed_files; // in scan order
    std::vector<std::string> deleted_files; // in no defined order

    bool operator==(const SyncDiff&) const = default;
};

// {"newFiles", "changedFiles", "deletedFiles"} in this order.
nlohmann::ordered_json to_json(const SyncDiff& diff);

// The report described above. Fails only when the indexed paths cannot be listed (SQLite's
// message); nothing is queued then.
Result<SyncDiff> sync_document_index(Database& database, const OstrelConfig& config);

} // namespace ostrel::document_files

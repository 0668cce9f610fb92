#pragma once

// The garbage collector removes from the database what no longer belongs to a live document, and
// nothing else: vectors, embedding rows and chunks without owners, index rows of files that are
// gone, vector tables no longer in use, queue jobs of vanished documents, index rows nobody used for
// 30 days that belong to unsaved documents or lie outside every workspace root, closed drafts older
// than 30 days (with the staging folders of their pictures), and index rows of unsaved documents
// whose draft is gone. It never touches a document file. Every log message begins with "GC: ".
//
// Everything runs synchronously on the calling thread; callers put it on the blocking pool.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel {

class Database;

// Days after which an unused index row may be evicted and a closed draft snapshot is deleted.
inline constexpr int k_gc_retention_days = 30;

// The counts of one collection.
struct GCStats {
    std::uint64_t orphaned_chunks_removed = 0;     // chunks whose document is gone
    std::uint64_t orphaned_embeddings_removed = 0; // chunk_embeddings rows whose chunk is gone
    std::uint64_t stale_index_entries_removed = 0; // index rows whose file is gone
    std::uint64_t orphaned_vectors_removed = 0;    // rows deleted from the active vector table
    std::uint64_t inactive_vec_tables_dropped = 0; // vector tables dropped
    std::uint64_t orphaned_queue_jobs_removed = 0; // pending or failed jobs of vanished documents
    std::uint64_t ephemeral_docs_evicted = 0;      // index rows evicted for disuse
    bool vacuum_run = false;                       // always false: the collector never vacuums

    bool operator==(const GCStats&) const = default;
};

// The JSON object for the page, camelCase keys in field order.
nlohmann::ordered_json to_json(const GCStats& stats);
inline void to_json(nlohmann::ordered_json& out, const GCStats& stats) { out = to_json(stats); }

// Whether the orphan pass tests the files of the index rows.
enum class FileCheck { Skip, Check };

// The orphan pass, under one hold of the lock and without a transaction (each step's deletions are
// final once it has run): orphaned embedding rows, orphaned chunks, index rows of deleted files
// (with `FileCheck::Check`), orphaned vectors of the active vector table, orphaned queue jobs, and
// inactive vector tables; then the indexing counters are refreshed if anything was removed.
//
// A file counts as deleted only when the system says it does not exist (ENOENT or ENOTDIR) while
// the folder it was in is still there: a path that cannot be read (no permission) or whose folder
// is gone too (a disk that is not mounted, a share that is not connected) keeps its rows.
// Without a valid active vector table no vector table is dropped.
//
// Fails with SQLite's message at the first failing essential statement; what was deleted before
// stays deleted. Gives the counts with `ephemeral_docs_evicted` 0.
Result<GCStats> remove_orphans(Database& database, FileCheck file_check);

// The orphan pass, then the eviction of index rows (not `ostrel://` ones) whose last use (the first
// of last_accessed, updated_at, created_at that is set) is older than 30 days: `virtual://` rows
// always, other rows only when `root_paths` is given and none of the roots contains the path (the
// caller gives none when it has no trustworthy roots). Evicted documents lose their vectors, chunks
// and index row. Fails with SQLite's message when the orphan pass or the eviction query fails.
Result<GCStats> collect_garbage(Database& database, FileCheck file_check,
                                const std::optional<std::vector<std::string>>& root_paths);

// Deletes closed draft snapshots older than 30 days and then the `virtual://` index rows that no
// live draft snapshot holds (their vectors and chunks with them); gives the number of such rows.
// A failure of the snapshot pass is logged and the rest still runs; a failure of the query of
// virtual rows fails with SQLite's message.
Result<std::uint64_t> prune_virtual_documents(Database& database, const std::filesystem::path& app_data_folder);

// Deletes the draft snapshots closed more than 30 days ago; with `app_data_folder`, also the
// import staging folders of their pictures (for import ids that are UUIDs). Fails with SQLite's
// message when the snapshots cannot be read or deleted; then nothing is deleted.
Result<void> expire_closed_draft_snapshots(Database& database, const std::optional<std::filesystem::path>& app_data_folder);

// Records that the AI used these documents now (`last_accessed`), in order, stopping at the first
// failure, which is logged; never fails. An empty list does not take the lock.
void touch_last_accessed(Database& database, std::span<const std::string> document_ids);

// The import ids still named by draft snapshots. Fails (after logging a warning) when they cannot
// be read, so that a caller never takes "could not read" for "nothing referenced".
Result<std::set<std::string>> read_referenced_import_ids(Database& database);

} // namespace ostrel

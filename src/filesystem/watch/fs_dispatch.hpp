#pragma once

// The change dispatch: applies one batch of settled changes from the folder watcher to the system.
//
// In this order: the page is told first, through "fs:changes", before any change of the batch
// touches the index; then the index follows the files (new documents indexed, moved documents
// re-pointed, deleted documents removed, changed documents healed and re-queued), every change
// that is not a deletion before every deletion, so that a rename seen as a deletion and a
// creation re-points the row before the deletion could remove it; then the chunk jobs of the
// batch are queued; then the indexing statistics go out through "indexing:stats".
//
// No failure stops a batch: each is logged and the batch goes on. Nothing is kept between batches
// (settings, roots and the id lookup are made afresh for each). A path is "in the indexed area"
// when the longest workspace root that holds it has indexing on; documents outside it are only
// reported to the page.
//
// Runs on the blocking pool; the dispatch loop runs one batch at a time, so batches never overlap.
// Each statement holds the database lock for its own duration only.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filesystem/watch/dispatch_statements.hpp"
#include "filesystem/watch/settled_change.hpp"
#include "settings/workspace_roots.hpp"

namespace ostrel {

class App;
class Database;

// Applies `batch` as described above, with the `Database` and `OstrelConfig` services of `app`,
// and emits its events through `app`. Last, every path of the batch (and the old paths of moves a
// later event replaced) that is gone loses the rows that still name it or lie under it. With
// `events_lost` (the watcher missed events) every row under an indexed root whose file is gone
// goes too. An empty batch without lost events does nothing.
void dispatch_file_changes(App& app, std::vector<SettledChange> batch, bool events_lost = false);

// The same; the name the start-up dispatch loop knows it by.
inline void fs_dispatch(App& app, std::vector<SettledChange> batch, bool events_lost = false)
{
    dispatch_file_changes(app, std::move(batch), events_lost);
}

// A file moved from `from` to `to` (either as the watcher reported them): its row is pointed at
// the new path and its chunk job queued when the new path is in the indexed area; a document that
// moved out of the indexed area keeps its row at the new path but loses its chunks and vectors. A
// file whose old path has no row is indexed at its new path as a new document (in the indexed
// area only). Failures are dropped.
void handle_moved_file(Database& database, const ResolvedRoots& roots, const std::optional<std::string>& document_id,
                       const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the index row, chunks and vectors of `document_id` when its row still has `path`; true
// when the row was removed (a failure to remove it is logged). A row that an earlier change
// re-pointed to another file is left alone.
bool remove_index_entry_if_current(Database& database, std::string_view document_id, std::string_view path);

// For each row whose file no longer exists, remove_index_entry_if_current; gives how many were
// removed. A file recreated at the same path keeps its row.
std::size_t clean_up_deleted_folder_rows(Database& database, const std::vector<IndexRowRef>& rows);

} // namespace ostrel

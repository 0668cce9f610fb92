/*
 * Applies a batch of settled file changes to the document index and reports them to the page. The
 * entry point builds a context from the services, settings and roots, fills in the known document
 * ids, emits the change event, and then runs one handler per change, with deletions in a second
 * pass. Handlers for new and changed files collect ids in the context for one bulk enqueue at the
 * end, while moves queue their job at once. Before that enqueue, a sweep looks at the batch's
 * paths again and drops rows whose file is gone. The statistics go out last.
 */
#include "filesystem/watch/fs_dispatch.hpp"

#include <set>
#include <sys/stat.h>

#include "database/database.hpp"
#include "database/gc/quoted_text.hpp"
#include "database/indexing_stats_refresh.hpp"
#include "database/neighbours/embedding_rollback.hpp"
#include "filesystem/document_id.hpp"
#include "filesystem/frontmatter_block.hpp"
#include "filesystem/protected_paths.hpp"
#include "filesystem/scan/document_index_rows.hpp"
#include "filesystem/scan/file_entry_build.hpp"
#include "filesystem/scan/frontmatter_heal.hpp"
#include "filesystem/scan/identity_reconcile.hpp"
#include "filesystem/scan/index_document_file.hpp"
#include "filesystem/scan/workspace_scan.hpp"
#include "filesystem/watch/file_change_payload.hpp"
#include "filesystem/watch/watch_log.hpp"
#include "indexing_queue/indexing_queue.hpp"
#include "settings/ostrel_config.hpp"
#include "settings/settings_store.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"
#include "util/text.hpp"
#include "util/workspace_path.hpp"

namespace ostrel {

namespace {

// The operation and the priority are shared by the bulk enqueue, its one-by-one fallback and the
// jobs queued for moves, so a document is queued on the same terms whichever way it gets there.
constexpr std::string_view kChunkOperation = "chunk";
constexpr std::int64_t kChangePriority = 5;

auto logger() { return log::get(k_fs_dispatch_log_target); }

// One rule for which files are documents, shared with the scanner: "md", "markdown" or "txt" in
// any ASCII case. (A narrower rule here would leave the rows of deleted "Notes.MD" or "a.txt"
// files, which the scanner indexes, behind in the index for good.)
bool is_document_path(const std::filesystem::path& path) { return is_markdown_path(path); }

bool is_existing_folder(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Follows links, so a row whose path is a link with no target counts as gone.
bool exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Ids are looked up before the batch is applied, when the index still has a moved document under
// its old path. Looking up the new path would miss it, or find the row of a file that was there
// before.
const std::filesystem::path& lookup_path(const SettledChange& change)
{
    return change.kind == FileChangeType::Moved ? change.from : change.path;
}

// `path` with its leading `folder` replaced by `replacement`, component by component; nothing
// when `path` does not lie below `folder`.
std::optional<std::string> rebase_below(std::string_view path, std::string_view folder, std::string_view replacement)
{
    // Whole components are compared, so /w/older is not taken to lie below /w/old, and a path
    // equal to the folder is rejected by the size test. For example, /w/old/x/n.md with folder
    // /w/old and replacement /w/new keeps the components x and n.md and gives /w/new/x/n.md.
    const auto components = path_components(path);
    const auto prefix = path_components(folder);
    if (components.size() <= prefix.size() || !std::equal(prefix.begin(), prefix.end(), components.begin()))
        return std::nullopt;
    std::string rebased(replacement);
    for (std::size_t index = prefix.size(); index < components.size(); ++index) {
        // Adds a separator only where one is missing, so a replacement that already ends in a
        // slash does not get a second one.
        if (!rebased.ends_with('/'))
            rebased += '/';
        rebased.append(components[index]);
    }
    return rebased;
}

// Queues one chunk job at once; a failure is dropped (the next change of the file queues again).
void queue_chunk_job(Database& database, const std::string& id)
{
    (void)indexing::enqueue_indexing_job(database, id, kChunkOperation, kChangePriority, std::nullopt);
}

// The state that the handlers of one batch share. It is filled by position in
// dispatch_file_changes, so a member added or moved here must be added or moved there too. The
// database is held by reference and must outlive the context.
struct BatchContext {
    Database& database;
    ResolvedRoots roots;
    std::vector<std::string> reindex; // ids to queue for chunking, in the order they were added
    // The system's own folder: its files never enter the index, even inside a root.
    ResolvedPlaces own;
    // Built from the same folder as `own`, but in the form the folder scan takes: `own` answers
    // for single paths, this one is handed to scan_markdown_files.
    LeftOutFolders left_out;

    bool is_indexed(std::string_view path) const { return is_path_indexing_enabled(roots, path); }
    bool is_own(const std::filesystem::path& path) const { return is_protected_from_reading(own, path); }
};

// Sets the ids with a single lookup for the whole batch: the first pass gathers the paths, the
// second matches the results by the same display_path text. Both passes must use lookup_path and
// display_path alike, or the keys would not meet. When the lookup fails, the changes get no id
// here and the handlers treat their paths as unknown to the index.
void fill_document_ids(Database& database, std::vector<SettledChange>& batch)
{
    std::vector<std::string> paths;
    for (const SettledChange& change : batch)
        if (is_document_path(lookup_path(change)))
            paths.push_back(display_path(lookup_path(change)));
    if (paths.empty())
        return;
    auto ids = lookup_document_ids_by_path(database, paths);
    if (!ids) {
        logger()->warn("Watcher batch path lookup failed: {}", ids.error().message());
        return;
    }
    for (SettledChange& change : batch) {
        if (!is_document_path(lookup_path(change)))
            continue;
        if (auto found = ids->find(display_path(lookup_path(change))); found != ids->end())
            change.document_id = found->second;
    }
}

// Brings the id in the file and the id in the index together, then queues the document. The caller
// must have checked that document_id is set. If the index says A and the file has no id, A is
// passed on for healing and queued. If the file says B, B is queued only when the reconcile
// reports a re-key; on failure or another outcome A stays the queued id.
void process_changed_document(BatchContext& context, const SettledChange& change, const std::string& path)
{
    const std::string& index_id = *change.document_id;
    std::string queued = index_id;
    const std::optional<std::string> disk_id = read_document_id_from_file(change.path);
    if (!disk_id) {
        heal_frontmatter_id(change.path, index_id);
    } else if (*disk_id != index_id) {
        auto outcome = reconcile_document_identity(context.database, path, index_id, *disk_id);
        if (!outcome)
            logger()->warn("identity reconcile failed for {}: {}", path, outcome.error().message());
        else if (*outcome == ReconcileOutcome::Rekeyed)
            queued = *disk_id;
    }
    context.reindex.push_back(queued);
    logger()->debug("Queued re-index for changed file: {}", path);
}

// The change names only the folder itself, so the documents already inside it are found by
// scanning. One file that fails to index is logged and the rest go on.
void process_new_folder(BatchContext& context, const SettledChange& change)
{
    const std::string folder = quoted_text(path_text(change.path));
    auto files = scan_markdown_files(change.path, context.left_out);
    if (!files) {
        logger()->warn("Failed to scan new folder {}: {}", folder, files.error().message());
        return;
    }
    std::vector<std::string> ids;
    for (const FileEntry& file : *files) {
        if (!is_document_path(file.path))
            continue;
        auto indexed = index_document_file(context.database, file.path);
        // There are three outcomes: an error, success without an id, and success with an id. Only
        // the last gives something to queue, and only those files are counted in the log line
        // below.
        if (!indexed)
            logger()->warn("Failed to index {}: {}", quoted_text(file.path), indexed.error().message());
        else if (*indexed)
            ids.push_back(std::move(**indexed));
    }
    if (ids.empty())
        return;
    logger()->info("Discovered {} files under new folder {}", ids.size(), folder);
    context.reindex.insert(context.reindex.end(), ids.begin(), ids.end());
}

// Only a creation can add a document that the index does not know; a modification without an id
// changes nothing here. A path that is not a document matters only when it is a newly created
// folder.
void process_created_or_modified(BatchContext& context, const SettledChange& change)
{
    const std::string path = display_path(change.path);
    if (!context.is_indexed(path) || context.is_own(change.path))
        return;
    if (is_document_path(change.path)) {
        if (change.document_id) {
            process_changed_document(context, change, path);
        } else if (change.kind == FileChangeType::Created) {
            auto indexed = index_document_file(context.database, change.path);
            if (!indexed) {
                logger()->warn("Failed to index new file {}: {}", path, indexed.error().message());
            } else if (*indexed) {
                context.reindex.push_back(std::move(**indexed));
                logger()->info("Auto-discovered new file: {}", path);
            }
        }
        return;
    }
    if (change.kind == FileChangeType::Created && is_existing_folder(change.path))
        process_new_folder(context, change);
}

void process_deleted(BatchContext& context, const SettledChange& change)
{
    const std::string path = display_path(change.path);
    if (!context.is_indexed(path))
        return;
    // The path is gone, so its type can no longer be read from disk and the name decides: a
    // document extension means a single row, anything else is tried as a folder.
    if (is_document_path(change.path)) {
        // The id dates from before the batch, so the row is checked again by id and path. If a
        // move in this batch already re-pointed the row from /w/a.md to /w/b.md, the deletion of
        // /w/a.md leaves it alone.
        if (change.document_id && remove_index_entry_if_current(context.database, *change.document_id, path))
            logger()->info("Cleaned up index for deleted file: {}", path);
        return;
    }
    // The path may have been a folder.
    auto rows = list_index_rows_under_folder(context.database, path);
    // A failed listing counts as an empty one, so nothing is removed on that account.
    const std::size_t removed =
        clean_up_deleted_folder_rows(context.database, rows ? *rows : std::vector<IndexRowRef>());
    if (removed > 0)
        logger()->info("Cleaned up {} index rows under deleted folder: {}", removed, path);
}

// Chooses by what the new path is now. An existing folder re-points the rows below the old path, a
// document name is handled as a single file, and a document renamed to something else, such as
// notes.md to notes.bak, loses its row.
void process_moved(BatchContext& context, const SettledChange& change)
{
    if (is_existing_folder(change.path)) {
        const std::string from = display_path(change.from);
        const std::string to = display_path(change.path);
        auto rows = list_index_rows_under_folder(context.database, from);
        std::size_t rekeyed = 0;
        // The loop runs over a list read before the first update, so re-pointing rows does not
        // disturb it. Each row brings its own id, which spares handle_moved_file a lookup.
        for (const IndexRowRef& row : rows ? *rows : std::vector<IndexRowRef>()) {
            const auto moved_to = rebase_below(row.file_path, from, to);
            if (!moved_to)
                continue;
            handle_moved_file(context.database, context.roots, row.id, row.file_path, *moved_to);
            ++rekeyed;
        }
        if (rekeyed > 0)
            logger()->info("Re-keyed {} index rows for moved folder {} → {}", rekeyed, from, to);
        return;
    }
    const bool from_is_document = is_document_path(change.from);
    if (is_document_path(change.path)) {
        // The old name need not be a document. With draft.tmp renamed to draft.md no id was looked
        // up, and when no row has the old path, handle_moved_file indexes the file as a new one.
        handle_moved_file(context.database, context.roots, change.document_id, change.from, change.path);
        return;
    }
    if (!from_is_document || !change.document_id)
        return;
    const std::string from = display_path(change.from);
    if (context.is_indexed(from) && remove_index_entry_if_current(context.database, *change.document_id, from))
        logger()->info("Cleaned up index for renamed-away file: {}", display_path(change.path));
}

// Once the batch is applied, no row may name a path of the batch that is gone. The changes of one
// batch can reach a row in an order that leaves it behind (a move out of a name that another move
// of the batch reused first, a move that a deletion replaced before it settled), so every path of
// the batch, with the old paths of replaced moves, is looked up afresh here.
void remove_rows_of_gone_paths(BatchContext& context, const std::vector<SettledChange>& batch)
{
    std::set<std::string> checked;
    std::size_t removed = 0;
    auto check = [&](const std::filesystem::path& gone) {
        if (gone.empty())
            return;
        const std::string path = display_path(gone);
        // The insert comes first, so a path named by several changes is looked at once per batch.
        // A path that exists again by now, for example because another file was moved onto it,
        // keeps its rows.
        if (!checked.insert(path).second || exists(path) || !context.is_indexed(path))
            return;
        // What the gone path used to be is not known here, so both cases are tried: a row for the
        // path itself, then rows below it as a folder.
        if (auto id = select_document_id_by_path(context.database, path); id && *id)
            removed += remove_index_entry_if_current(context.database, **id, path) ? 1 : 0;
        if (auto rows = list_index_rows_under_folder(context.database, path); rows && !rows->empty())
            removed += clean_up_deleted_folder_rows(context.database, *rows);
    };
    for (const SettledChange& change : batch) {
        check(change.path);
        check(change.from);
        for (const auto& earlier : change.earlier_paths)
            check(earlier);
    }
    if (removed > 0)
        logger()->info("Cleaned up {} index rows of paths gone during the batch", removed);
}

// After the watcher lost events (the system's queue overflowed), any row under an indexed root may
// name a file that is gone without a change saying so: every one is looked at.
void remove_rows_of_gone_files(BatchContext& context)
{
    // Indexed roots may lie inside one another, so a row can be listed for more than one root. It
    // is still counted once, because a row already removed no longer passes the check in
    // remove_index_entry_if_current.
    std::size_t removed = 0;
    for (const ResolvedRoot& root : context.roots) {
        if (!root.indexing)
            continue;
        if (auto rows = list_index_rows_under_folder(context.database, root.path))
            removed += clean_up_deleted_folder_rows(context.database, *rows);
    }
    logger()->warn("Watcher events were lost; removed {} index rows of files that are gone", removed);
}

// Tries the whole list in one call first. If that fails, each id is queued by itself, so that one
// id that cannot be queued does not hold back the others.
void queue_reindex(BatchContext& context)
{
    if (context.reindex.empty())
        return;
    auto queued = enqueue_chunk_jobs_batch(context.database, context.reindex, kChunkOperation, kChangePriority);
    if (queued)
        return;
    logger()->warn("Batch enqueue failed ({} docs): {} — retrying individually", context.reindex.size(),
                   queued.error().message());
    for (const std::string& id : context.reindex)
        if (auto one = indexing::enqueue_indexing_job(context.database, id, kChunkOperation, kChangePriority,
                                                      std::nullopt);
            !one)
            logger()->warn("Failed to enqueue re-index for {}: {}", id, one.error().message());
}

nlohmann::ordered_json stats_event(bool running, std::int64_t pending, std::int64_t processing, std::int64_t indexed)
{
    nlohmann::ordered_json event = nlohmann::ordered_json::object();
    event["isRunning"] = running;
    event["isPaused"] = false;
    event["queuePending"] = pending;
    event["queueProcessing"] = processing;
    event["totalIndexed"] = indexed;
    return event;
}

// The first event is sent only when the queue has work. A batch without deletions, moves or lost
// events stops there, since the costlier recalculation is for batches that may have taken
// documents away.
void refresh_statistics(App& app, Database& database, bool had_deletion_or_move)
{
    if (auto counts = indexing::get_queue_counts(database); counts && (counts->pending > 0 || counts->processing > 0))
        app.emit("indexing:stats", stats_event(true, counts->pending, counts->processing,
                                               read_embedded_documents_stat(database).value_or(0)));
    if (!had_deletion_or_move)
        return;
    if (auto recalculated = recalculate_indexing_stats(database); !recalculated)
        logger()->warn("Failed to recalculate indexing stats: {}", recalculated.error().message());
    // The counts are read again after the recalculation. If that read fails, default counts are
    // used, so the event still goes out.
    const auto counts = indexing::get_queue_counts(database).value_or(indexing::QueueStats{});
    app.emit("indexing:stats", stats_event(false, counts.pending, counts.processing,
                                           read_embedded_documents_stat(database).value_or(0)));
}

} // namespace

bool remove_index_entry_if_current(Database& database, std::string_view document_id, std::string_view path)
{
    // A failed check is treated like a row that does not match: nothing is removed when the index
    // cannot confirm both the id and the path.
    auto exists_now = index_entry_exists(database, document_id, path);
    if (!exists_now || !*exists_now)
        return false;
    // Vectors that cannot be removed are left to the garbage collector; a row that cannot be
    // removed is not reported as removed.
    (void)remove_document_embeddings(database, document_id);
    if (auto removed = delete_document_index_entry(database, document_id); !removed) {
        logger()->warn("Failed to remove index entry {}: {}", document_id, removed.error().message());
        return false;
    }
    return true;
}

std::size_t clean_up_deleted_folder_rows(Database& database, const std::vector<IndexRowRef>& rows)
{
    std::size_t removed = 0;
    for (const IndexRowRef& row : rows) {
        // The disk is asked for each row just before its removal, so a file that came back after
        // the deletion was noticed is kept.
        if (exists(row.file_path))
            continue;
        if (remove_index_entry_if_current(database, row.id, row.file_path))
            ++removed;
    }
    return removed;
}

void handle_moved_file(Database& database, const ResolvedRoots& roots, const std::optional<std::string>& document_id,
                       const std::filesystem::path& from, const std::filesystem::path& to)
{
    const std::string old_path = display_path(from);
    const std::string new_path = display_path(to);
    // The update runs before anything else because its row count chooses the branch, and because
    // the lookup by new path further down finds the row only once it has been re-pointed. An error
    // and a count of zero are treated alike: the file is taken as new.
    const auto updated = update_moved_file_path(database, new_path, entry_file_name(to), old_path);
    if (!updated || *updated == 0) {
        if (!is_path_indexing_enabled(roots, new_path))
            return;
        auto indexed = index_document_file(database, to);
        if (indexed && *indexed) {
            queue_chunk_job(database, **indexed);
            logger()->info("Auto-discovered moved file: {}", new_path);
        }
        return;
    }
    // Called only in the branches that need an id, so a move between two places outside the
    // indexed area costs no lookup. It searches by the new path, since the row no longer has the
    // old one.
    auto id_of_moved = [&]() -> std::optional<std::string> {
        if (document_id)
            return document_id;
        auto found = select_document_id_by_path(database, new_path);
        return found ? *found : std::nullopt;
    };
    // The destination is tested first. A move into or within the indexed area queues the document
    // again, a move out of it strips the document, and a move wholly outside changes only the
    // stored path.
    if (is_path_indexing_enabled(roots, new_path)) {
        if (auto id = id_of_moved())
            queue_chunk_job(database, *id);
    } else if (is_path_indexing_enabled(roots, old_path)) {
        // Moved out of the indexed area: the row stays, at its new path, without chunks or vectors.
        // Each removal that fails is dropped; the other still runs.
        if (auto id = id_of_moved()) {
            (void)remove_document_embeddings(database, *id);
            (void)clear_document_chunks(database, *id);
        }
    }
    logger()->info("Updated path for moved file: {} → {}", old_path, new_path);
}

void dispatch_file_changes(App& app, std::vector<SettledChange> batch, bool events_lost)
{
    if (batch.empty() && !events_lost)
        return;
    logger()->info("File watcher detected {} changes", batch.size());
    auto database = app.services().try_get<Database>();
    auto config = app.services().try_get<OstrelConfig>();
    if (!database || !config) {
        logger()->warn("File watcher changes dropped: the database or the configuration is not available");
        return;
    }
    // Settings that cannot be read are replaced by the defaults, so the batch is still applied.
    const UserConfig settings = read_user_config(*config).value_or(default_user_config());

    // Must come before the event, which carries the ids, and before the handlers, which change the
    // paths the lookup depends on.
    fill_document_ids(*database, batch);
    if (!batch.empty())
        app.emit(kFsChangesEvent, build_file_change_payload(batch));

    // Judged by the kinds in the batch and not by what is removed later, so a deletion that
    // touches no row still leads to a recalculation.
    bool had_deletion_or_move = false;
    for (const SettledChange& change : batch)
        if (change.kind == FileChangeType::Deleted || change.kind == FileChangeType::Moved)
            had_deletion_or_move = true;

    const std::vector<std::filesystem::path> own_folders{config->app_data_dir()};
    // The empty braces are the reindex list, which starts empty for each batch.
    BatchContext context{*database, resolve_roots(settings.workspaces.roots), {},
                         resolve_places(ProtectedPlaces{config->app_data_dir(), std::nullopt}),
                         LeftOutFolders(own_folders)};
    for (const SettledChange& change : batch) {
        if (change.kind == FileChangeType::Moved)
            process_moved(context, change);
        else if (change.kind != FileChangeType::Deleted)
            process_created_or_modified(context, change);
    }
    for (const SettledChange& change : batch)
        if (change.kind == FileChangeType::Deleted)
            process_deleted(context, change);
    // Runs after both passes because it judges the final state; any earlier, a later change of the
    // batch could still re-point a row that it looks at.
    remove_rows_of_gone_paths(context, batch);
    if (events_lost) {
        remove_rows_of_gone_files(context);
        // The sweep above may have removed rows although the batch held no deletion, so the totals
        // have to be recalculated.
        had_deletion_or_move = true;
    }

    // Queued before the statistics are read, so that the pending count sent to the page can
    // include the jobs of this batch.
    queue_reindex(context);
    refresh_statistics(app, *database, had_deletion_or_move);
}

} // namespace ostrel

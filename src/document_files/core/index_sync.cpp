/*
 * Compares the files found under the workspace roots with the rows of `document_index` and reports
 * which are new, changed or deleted; the rows themselves are left for the caller to update. The
 * scan comes first, then one read of all stored hashes, then the comparison, so the database lock
 * is not held while folders are walked or files hashed. Roots that could not be reached are
 * remembered from the scan to the deletion pass. At the end, documents that have no chunks yet get
 * a chunk job, and trouble there does not alter the result.
 */
#include "document_files/core/index_sync.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "database/database.hpp"
#include "document_files/core/file_first_log.hpp"
#include "document_files/core/sync_change_rule.hpp"
#include "filesystem/scan/workspace_scan.hpp"
#include "indexing_queue/indexing_queue.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"
#include "util/log.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::document_files {

namespace {

// The same value index_file.cpp gives its embed jobs, so neither kind goes ahead of the other by
// priority.
constexpr std::int64_t kBackgroundPriority = 5;

// The playbook test drops names such as /w/a.playbook.md but keeps a file called exactly
// /w/.playbook.md. NOT IN relies on document_id never being NULL in chunks: a single NULL there
// would make the list empty.
constexpr std::string_view kListUnchunkedDocuments =
    "SELECT d.id, d.file_path FROM document_index d\n"
    "WHERE d.file_path NOT LIKE 'ostrel://%'\n"
    "AND d.file_path NOT LIKE '%/.config/%'\n"
    "AND NOT (d.file_path LIKE '%.playbook.md' AND d.file_path NOT LIKE '%/.playbook.md')\n"
    "AND d.id NOT IN (SELECT DISTINCT document_id FROM chunks)";

// Follows links, so a dangling link counts as absent. Any failure of stat gives false, not just a
// missing entry.
bool has_metadata(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Every indexed path with its row's `file_hash` (nothing for NULL), in one read.
Result<std::unordered_map<std::string, std::optional<std::string>>> list_indexed_hashes(Database& database)
{
    std::unordered_map<std::string, std::optional<std::string>> hashes;
    auto locked = database.lock();
    auto statement = OSTREL_TRY(locked->prepare("SELECT file_path, file_hash FROM document_index"));
    while (OSTREL_TRY(statement.step())) {
        auto path = OSTREL_TRY(statement.get<std::string>(0));
        // A hash that cannot be read counts as none: the file is then reported changed.
        auto hash = statement.get<std::optional<std::string>>(1).value_or(std::nullopt);
        hashes.emplace(std::move(path), std::move(hash));
    }
    return hashes;
}

// True only for the row value "true"; NULL, like a failed statement, is an error.
Result<bool> read_indexing_enabled(Database& database)
{
    auto locked = database.lock();
    auto statement = OSTREL_TRY(locked->prepare("SELECT value FROM settings WHERE key = 'indexing_enabled'"));
    if (!OSTREL_TRY(statement.step()))
        return false;
    return OSTREL_TRY(statement.get<std::string>(0)) == "true";
}

Result<std::vector<std::pair<std::string, std::string>>> list_unchunked_documents(Database& database)
{
    std::vector<std::pair<std::string, std::string>> documents;
    auto locked = database.lock();
    auto statement = OSTREL_TRY(locked->prepare(kListUnchunkedDocuments));
    while (OSTREL_TRY(statement.step())) {
        auto id = statement.get<std::string>(0);
        auto path = statement.get<std::string>(1);
        // A row whose id or path cannot be read is passed over, so that it does not cost the
        // others their jobs.
        if (id && path)
            documents.emplace_back(std::move(*id), std::move(*path));
    }
    return documents;
}

// The roots that could not be reached, in the forms a row's path may begin with.
struct UnreachableRoots {
    std::vector<std::string> prefixes;

    void add(const std::string& stored)
    {
        prefixes.push_back(stored);
        // With home /home/u, the root ~/notes is kept both as written and as /home/u/notes; a root
        // without the prefix is kept once.
        const std::string expanded = path_text(expand_home_prefix(stored));
        if (expanded != stored)
            prefixes.push_back(expanded);
    }
    bool holds(std::string_view path) const
    {
        for (const std::string& prefix : prefixes)
            if (path_starts_with(path, prefix))
                return true;
        return false;
    }
};

// Gives nothing back on purpose: scheduling is an extra to the sync, so a failure ends it here, at
// most with a warning.
void queue_unchunked_documents(Database& database, const std::vector<WorkspaceRoot>& roots)
{
    auto switched_on = read_indexing_enabled(database);
    if (!switched_on || !*switched_on)
        return;
    auto documents = list_unchunked_documents(database);
    if (!documents)
        return;
    auto logger = log::get(kFileFirstLogTarget);
    const ResolvedRoots resolved = resolve_roots(roots);
    // One commit for all the jobs; a job that cannot be queued undoes its own statement only.
    auto queued = database.transaction([&](Connection& connection) -> Result<std::int32_t> {
        std::int32_t count = 0;
        for (const auto& [id, path] : *documents) {
            if (!is_path_indexing_enabled(resolved, path))
                continue;
            auto enqueued = indexing::enqueue_indexing_job(connection, id, "chunk", kBackgroundPriority, std::nullopt);
            if (!enqueued) {
                logger->warn("Failed to enqueue chunk job for {}: {}", path, enqueued.error().message());
                // SQLite can roll back the whole transaction by itself on some errors, such as a
                // full disk. Going on would then run the remaining inserts outside any
                // transaction, so the loop stops; after a lesser error it moves to the next
                // document.
                if (!connection.in_transaction())
                    return fail(enqueued.error());
                continue;
            }
            ++count;
        }
        return count;
    });
    if (!queued)
        logger->warn("Sync: could not schedule the unchunked documents: {}", queued.error().message());
    else if (*queued > 0)
        logger->info("Sync: scheduled {} unchunked documents for indexing", *queued);
}

} // namespace

nlohmann::ordered_json to_json(const SyncDiff& diff)
{
    nlohmann::ordered_json out;
    out["newFiles"] = diff.new_files;
    out["changedFiles"] = diff.changed_files;
    out["deletedFiles"] = diff.deleted_files;
    return out;
}

Result<SyncDiff> sync_document_index(Database& database, const OstrelConfig& config)
{
    auto logger = log::get(kFileFirstLogTarget);
    if (pending_config_recovery(config)) {
        logger->warn("Sync skipped: settings recovery pending (index left untouched)");
        // An empty diff reads as no changes. Returning here also passes over the chunk jobs.
        return SyncDiff{};
    }
    const UserConfig settings = read_user_config(config).value_or(default_user_config());

    std::vector<std::string> scanned;
    UnreachableRoots unreachable;
    // The system's own folder is never indexed, even inside a root.
    const std::vector<std::filesystem::path> own_folders{config.app_data_dir()};
    const LeftOutFolders left_out(own_folders);
    // Two roots that name one folder (a relative and an absolute path, a link) are one root: its
    // files are listed once.
    std::unordered_set<std::string> scanned_roots;
    for (const WorkspaceRoot& root : settings.workspaces.roots) {
        // The first spelling of a folder in the settings wins. A root that cannot be resolved is
        // not compared and goes on to the checks below.
        if (auto folder = resolve_root_path(root.path); folder && !scanned_roots.insert(*folder).second)
            continue;
        if (!has_metadata(root.path)) {
            // A root written with "~" is taken as stored, so it is not scanned; it is away only
            // when its folder cannot be found under the home folder either.
            if (!has_metadata(path_text(expand_home_prefix(root.path))))
                unreachable.add(root.path);
            continue;
        }
        auto entries = scan_markdown_files(std::filesystem::path(root.path), left_out);
        if (!entries) {
            logger->warn("Failed to scan workspace root {}: {}", root.path, entries.error().message());
            // With no listing, files missing below this root cannot be told from deleted ones, so
            // they are protected like those of an absent root.
            unreachable.add(root.path);
            continue;
        }
        for (FileEntry& entry : *entries)
            scanned.push_back(std::move(entry.path));
    }

    // Read after the scan, so a file indexed while the scan ran is already known and not reported
    // as new. A failure must end the sync: an empty map would make every scanned file look new.
    const auto indexed = OSTREL_TRY(list_indexed_hashes(database));

    SyncDiff diff;
    for (const std::string& path : scanned) {
        const auto row = indexed.find(path);
        if (row == indexed.end()) {
            diff.new_files.push_back(path);
            continue;
        }
        const std::string current = sync_content_hash(std::filesystem::path(path));
        if (is_reported_changed(row->second, current))
            diff.changed_files.push_back(path);
    }

    // The views point into `scanned`, which must not change from here on.
    std::unordered_set<std::string_view> scanned_set;
    scanned_set.reserve(scanned.size());
    for (const std::string& path : scanned)
        scanned_set.insert(path);
    for (const auto& [path, hash] : indexed) {
        // Not being scanned is no proof of deletion: a file in a left-out folder or a root since
        // removed still exists. The file system is asked last, only for paths the two cheaper
        // tests let through.
        if (scanned_set.contains(path) || path.find("://") != std::string::npos || has_metadata(path))
            continue;
        // If /mnt/disk is not mounted, /mnt/disk/a.md is kept out of the list, while a missing
        // file outside such roots is reported.
        if (unreachable.holds(path))
            continue;
        diff.deleted_files.push_back(path);
    }

    // Works from rows already in the index, so a new file gets its turn only once it has been
    // indexed.
    queue_unchunked_documents(database, settings.workspaces.roots);
    return diff;
}

} // namespace ostrel::document_files

#include "document_files/core/index_file.hpp"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <sys/stat.h>

#include "database/database.hpp"
#include "indexing/chunk_store/chunk_sync.hpp"
#include "indexing/chunk_store/run_chunk_document.hpp"
#include "document_files/core/document_file_io.hpp"
#include "document_files/core/file_first_log.hpp"
#include "document_files/core/index_file_statements.hpp"
#include "document_files/core/parsed_document.hpp"
#include "filesystem/document_id.hpp"
#include "filesystem/document_id_stamping.hpp"
#include "filesystem/file_read.hpp"
#include "filesystem/scan/document_text_summary.hpp"
#include "filesystem/scan/duplicate_id_remint.hpp"
#include "filesystem/scan/file_entry_build.hpp"
#include "filesystem/scan/frontmatter_heal.hpp"
#include "filesystem/scan/id_location.hpp"
#include "filesystem/scan/id_write_policy.hpp"
#include "filesystem/scan/identity_reconcile.hpp"
#include "filesystem/write_guard.hpp"
#include "indexing/queue/indexing_queue.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/time_format.hpp"
#include "util/white_space.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::document_files {

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kBackgroundPriority = 5;

// Re-keys the path's row to `id` when it holds another id; a failure is only logged.
Result<void> follow_id_with_path_row(Database& database, std::string_view path, const std::string& id)
{
    auto row_id = OSTREL_TRY(select_indexed_id(database, path));
    if (!row_id || *row_id == id)
        return ok();
    auto reconciled = reconcile_document_identity(database, path, *row_id, id);
    if (!reconciled)
        log::get(kFileFirstLogTarget)->warn("identity reconcile failed for {}: {}", path, reconciled.error().message());
    return ok();
}

// Step 1: the id the file has, or gets.
Result<std::string> resolve_index_identity(Database& database, const WriteGuard& guard, std::string_view path,
                                           const fs::path& file, MintIfMissing mint)
{
    if (auto disk_id = read_document_id_from_file(file))
        return std::move(*disk_id);
    auto row_id = OSTREL_TRY(select_indexed_id(database, path));
    if (mint == MintIfMissing::Yes) {
        OSTREL_TRY_VOID(guard.check_write_allowed(file));
        // A plain text file, or a file reached through a link, never gets front matter written
        // into it (see id_write_policy.hpp): its id lives in the index only.
        if (!may_write_document_id(file))
            return row_id ? std::move(*row_id) : generate_document_id();
        if (row_id)
            return OSTREL_TRY(stamp_document_id(file, *row_id)).id;
        return ensure_document_id(file);
    }
    if (row_id)
        return std::move(*row_id);
    return fail("index_file: no frontmatter.id and no document_index entry, mint_if_missing=false: ",
                display_file_name(path));
}

// Step 3: settles who holds the id; gives the id the file carries afterwards.
Result<std::string> settle_id_holder(Database& database, const WriteGuard& guard, std::string_view path,
                                     const fs::path& file, std::string id, MintIfMissing mint)
{
    auto logger = log::get(kFileFirstLogTarget);
    const IdLocation location = OSTREL_TRY(find_indexed_path(database, id, path));
    switch (location.kind) {
    case IdLocation::Kind::Unclaimed:
        return id;
    case IdLocation::Kind::StaleRow: {
        if (auto other = OSTREL_TRY(select_other_indexed_id(database, path, id))) {
            logger->warn("cannot rebind moved id '{}' onto {} — already indexed as '{}'; skipping", id, path, *other);
            return fail("path ", display_file_name(path), " already indexed under id '", *other, "'; skipped");
        }
        OSTREL_TRY_VOID(rebind_document_path(database, path, id));
        logger->info("Rebound moved document {} → {}", id, path);
        return id;
    }
    case IdLocation::Kind::LiveFile:
        break;
    }
    if (mint == MintIfMissing::No || !is_valid_document_id(id)) {
        logger->warn("duplicate frontmatter id '{}' shared by {} and {}; skipping {}", id, location.live_path, path,
                     path);
        return fail("duplicate frontmatter id '", id, "' (also at ", location.live_path, "); skipped");
    }
    OSTREL_TRY_VOID(guard.check_write_allowed(file));
    auto new_id = OSTREL_TRY(remint_duplicate_id(database, file));
    if (!new_id)
        return fail("could not re-mint duplicate id '", id, "' for ", display_file_name(path), "; skipped");
    // The path's own row (when it has one under the old id) follows the file's new id, so that
    // the row written below carries the id the file carries.
    OSTREL_TRY_VOID(follow_id_with_path_row(database, path, *new_id));
    return std::move(*new_id);
}

// Step 4: the row's values from the file.
Result<IndexedDocumentValues> read_indexed_values(std::string_view path, const fs::path& file, const std::string& id)
{
    const ParsedDocument parsed = OSTREL_TRY(parse_document_at_path(file));
    struct stat metadata {};
    if (::stat(file.c_str(), &metadata) != 0)
        return fail(os_error_text(errno));
    IndexedDocumentValues values;
    values.file_hash = OSTREL_TRY(hash_file(file));
    values.id = id;
    values.file_path = std::string(path);
    values.file_name = entry_file_name(file);
    values.title = file_name_text(file).value_or("Untitled");
    values.file_size = static_cast<std::int64_t>(metadata.st_size);
    const UtcTime modified{std::chrono::seconds(metadata.st_mtim.tv_sec) +
                           std::chrono::nanoseconds(metadata.st_mtim.tv_nsec)};
    values.file_modified_at = format_rfc3339(modified, UtcSuffix::PlusZero);
    values.category = parsed.frontmatter.category;
    values.tags = tags_column_text(parsed.frontmatter.tags);
    values.summary = parsed.frontmatter.summary;
    values.word_count = static_cast<std::int64_t>(parsed.word_count);
    values.now = format_rfc3339(now_utc(), UtcSuffix::PlusZero);
    return values;
}

bool root_indexing_on(const OstrelConfig& config, std::string_view path)
{
    auto settings = read_user_config(config);
    return settings && should_index_path(settings->workspaces.roots, path);
}

// Step 5: chunks the file again when automatic indexing applies to it.
void auto_chunk(Database& database, const OstrelConfig& config, std::string_view path, const fs::path& file,
                const std::string& row_id, const std::string& title)
{
    if (is_excluded_from_auto_chunking(path))
        return;
    auto switched_on = read_indexing_switch(database);
    if (!switched_on || !*switched_on)
        return;
    if (!root_indexing_on(config, path))
        return;
    const std::string text = read_regular_file_up_to(file, indexing::kMaxChunkedFileBytes).value_or(std::string());
    if (trim_white_space(text).empty())
        return;
    auto logger = log::get(kFileFirstLogTarget);
    auto synced = indexing::sync_document_chunks(database, row_id, text, title);
    if (!synced) {
        logger->warn("Auto-chunk failed for {}: {}", path, synced.error().message());
        return;
    }
    logger->info("Auto-chunked {}: {} chunks ({} new)", path, synced->total_chunks, synced->new_ids.size());
    if (!synced->new_ids.empty())
        (void)indexing::enqueue_indexing_job(database, row_id, "embed", kBackgroundPriority, std::nullopt);
}

} // namespace

bool is_excluded_from_auto_chunking(std::string_view path)
{
    if (path.find("/ostrel-imports/") != std::string_view::npos)
        return true;
    std::error_code error;
    const fs::path temp = fs::temp_directory_path(error);
    if (error || temp.empty())
        return false;
    const std::string temp_text = path_text(fs::weakly_canonical(temp, error));
    if (error || temp_text.empty())
        return false;
    if (path_starts_with(path, temp_text) || path_starts_with(path, path_text(temp)))
        return true;
    auto resolved = resolve_guard_path(fs::path(std::string(path)));
    return resolved && path_starts_with(path_text(*resolved), temp_text);
}

Result<DocumentIndexEntry> index_file(Database& database, const OstrelConfig& config, const WriteGuard& guard,
                                      std::string_view path, MintIfMissing mint)
{
    const fs::path file{std::string(path)};
    OSTREL_TRY_VOID(refuse_special_file(file));
    std::string id = OSTREL_TRY(resolve_index_identity(database, guard, path, file, mint));
    OSTREL_TRY_VOID(follow_id_with_path_row(database, path, id));
    id = OSTREL_TRY(settle_id_holder(database, guard, path, file, std::move(id), mint));

    const IndexedDocumentValues values = OSTREL_TRY(read_indexed_values(path, file, id));
    OSTREL_TRY_VOID(upsert_indexed_document(database, values));
    const std::string row_id = OSTREL_TRY(read_indexed_id(database, path));
    if (auto disk_id = read_document_id_from_file(file); disk_id && *disk_id != row_id)
        return fail("index row of ", display_file_name(path), " keeps id '", row_id, "' while the file carries '",
                    *disk_id, "'; not indexed");

    auto_chunk(database, config, path, file, row_id, values.title);

    auto entry = OSTREL_TRY(find_document_by_path(database, path));
    if (!entry)
        return fail("Failed to retrieve indexed document");
    return std::move(*entry);
}

} // namespace ostrel::document_files

/*
 * Keeps a document's file and its index row in step while documents are created, read, changed and
 * deleted. Operations on an existing document first load its row, whose file_path decides which
 * file is touched, and the ones that alter a file ask the write guard before doing so. File and
 * database cannot change in one transaction, so the order of steps determines what remains after a
 * failure. Paths with a virtual scheme have a row but no file, and are kept away from the file
 * reads, renames and trash moves.
 */
#include "documents/document_commands.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

#include "database/database.hpp"
#include "database/gc/quoted_text.hpp"
#include "database/indexing_stats_refresh.hpp"
#include "database/neighbours/embedding_rollback.hpp"
#include "documents/document_details.hpp"
#include "documents/document_statements.hpp"
#include "documents/log_targets.hpp"
#include "documents/registered_root.hpp"
#include "filesystem/atomic_write.hpp"
#include "filesystem/document_files.hpp"
#include "filesystem/file_read.hpp"
#include "filesystem/frontmatter_block.hpp"
#include "filesystem/frontmatter_document.hpp"
#include "filesystem/scan/file_entry_build.hpp"
#include "filesystem/write_guard.hpp"
#include "indexing_queue/indexing_queue.hpp"
#include "settings/workspace_roots.hpp"
#include "util/log.hpp"
#include "util/text.hpp"
#include "util/time_format.hpp"
#include "util/utf8.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::documents {
namespace {

namespace fs = std::filesystem;

auto logger() { return log::get(std::string(kDocumentsLogTarget)); }

// Paths of documents that have no file on disk.
bool has_no_file(std::string_view path)
{
    // These prefixes mark identifiers, not file system paths; handed to stat or a rename they
    // would be taken for relative paths.
    return path.starts_with("virtual://") || path.starts_with("ostrel://") || path.starts_with("docs://");
}

// Error number 2, for example, becomes "No such file or directory (os error 2)".
std::string system_error_text(int error_number)
{
    return str_cat(std::error_code(error_number, std::generic_category()).message(), " (os error ",
                   std::to_string(error_number), ")");
}

// The hash, size and modification time of the file as the workspace scanner records them.
Result<void> read_file_facts(const fs::path& path, InsertDocumentRow& row)
{
    struct stat info {};
    // A file that cannot be examined is an error, unlike one that cannot be hashed, which gets an
    // empty hash below.
    if (::stat(path.c_str(), &info) != 0)
        return fail(system_error_text(errno));
    row.file_size = static_cast<std::int64_t>(info.st_size);
    // Seconds and nanoseconds are added together so that the fraction of a second reaches the
    // formatter.
    const UtcTime modified{std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)};
    row.file_modified_at = format_rfc3339(modified, UtcSuffix::PlusZero);
    auto hash = hash_file(path);
    row.file_hash = hash ? std::move(*hash) : std::string();
    return ok();
}

// The whole file as UTF-8 text, or "" when there is none.
std::string read_document_text(std::string_view path)
{
    if (has_no_file(path))
        return {};
    auto bytes = read_file_bytes(fs::path(path));
    // Bytes that are not UTF-8 are treated like an unreadable file, so the caller cannot tell
    // either case from an empty document.
    if (!bytes || !utf8::is_valid(*bytes))
        return {};
    return std::move(*bytes);
}

bool file_metadata_readable(const fs::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Writes `content` as the document's new text, keeping its front matter; a file that is gone is
// written anew with the content as it stands.
Result<void> write_document_content(const fs::path& path, std::string_view content)
{
    auto snapshot = read_file_snapshot(path);
    if (!snapshot)
        return write_file_atomically(path, content);
    const std::string text = text_with_kept_frontmatter(snapshot->bytes, content);
    // The replacement is tied to the snapshot the front matter was taken from, so a save made
    // between the read and this write is not overwritten.
    return replace_file_atomically(path, text, TargetExpectation::of(*snapshot));
}

} // namespace

std::string text_with_kept_frontmatter(std::string_view current, std::string_view content)
{
    // Without this test, content that brings its own block would end up beneath the old one, and
    // the file would hold two.
    if (split_frontmatter(content))
        return std::string(content);
    const auto split = split_frontmatter(current);
    if (!split)
        return std::string(content);
    // At most one line break after the block is kept. If the rest of the file is "\n\nOld" and the
    // content "New", the result is the block, one "\n" and "New"; keeping more would let old blank
    // lines pile up before the new text.
    std::size_t body_offset = split->rest_offset;
    const std::string_view rest = current.substr(body_offset);
    if (rest.starts_with("\r\n"))
        body_offset += 2;
    else if (rest.starts_with("\n"))
        body_offset += 1;
    return str_cat(current.substr(0, body_offset), content);
}

Result<StoredDocument> create_document(Database& database, const OstrelConfig& config, const CreateDocument& input)
{
    // The file goes into the root as the settings spell it, so that its row holds the path under
    // which the workspace scan finds the file, whatever spelling of the folder the page sent.
    const std::string root = OSTREL_TRY(require_registered_root(config, input.root_path));
    // Built once and used for both the file and the row, so the two carry the same id.
    const DocumentFrontmatter record = new_created_frontmatter(input.title);
    const fs::path created = OSTREL_TRY(create_document_file(expand_home_prefix(root), record, input.content));

    InsertDocumentRow row;
    row.id = record.id;
    row.file_path = normalize_path_string(path_text(created));
    row.file_name = entry_file_name(created);
    OSTREL_TRY_VOID(read_file_facts(created, row));
    row.title = input.title;
    row.category = record.category;
    // The column type is a signed 32-bit number, so a larger count is capped at INT32_MAX before
    // the cast, which would otherwise change its value.
    row.word_count = static_cast<std::int32_t>(std::min<std::uint64_t>(count_words(input.content), INT32_MAX));
    row.timestamp = format_rfc3339(now_utc(), UtcSuffix::PlusZero);
    OSTREL_TRY_VOID(insert_document_index_row(database, row));

    // The first test asks whether the setting could be read, the second whether it is on; a failed
    // read skips the queueing just as an off switch does.
    if (auto enabled = read_indexing_enabled(database); enabled && *enabled) {
        if (auto queued = indexing::schedule_indexing_job(database, row.id, "chunk", indexing::JobPriority::Opened, std::nullopt); !queued)
            logger()->warn("Failed to schedule document for indexing: {}", queued.error().message());
        else
            logger()->info("Document {} scheduled for indexing", row.id);
    }

    // The row is read back so that the answer shows what the database holds, not what was meant to
    // be inserted.
    const DocumentIndexEntry entry = OSTREL_TRY(load_document_entry(database, row.id));
    return stored_document_from_entry(entry, input.content);
}

Result<StoredDocument> get_document(Database& database, std::string_view id)
{
    const DocumentIndexEntry entry = OSTREL_TRY(load_document_entry(database, id));
    return stored_document_from_entry(entry, read_document_text(entry.file_path));
}

Result<std::vector<StoredDocument>> list_documents(Database& database)
{
    return list_document_entries(database);
}

Result<StoredDocument> update_document(Database& database, WriteGuard& guard, std::string_view id,
                                       const UpdateDocument& input)
{
    logger()->info("update_document called: id={}, input={}", id, describe_update_document(input));
    const DocumentIndexEntry entry = OSTREL_TRY(load_document_entry(database, id));
    const fs::path current(entry.file_path);
    OSTREL_TRY_VOID(guard.check_write_allowed(current));

    std::optional<fs::path> renamed;
    // A path without a file, or a file that has vanished, skips the rename but still takes the new
    // title in its row.
    if (input.title && *input.title != entry.title && !has_no_file(entry.file_path) && file_metadata_readable(current)) {
        // The new name is worked out first and the file moved only by apply_document_rename, which
        // leaves room for the guard to refuse the target while nothing has changed yet. An empty
        // result means the name stays.
        const auto decided = OSTREL_TRY(rename_document_file(current, *input.title));
        if (decided) {
            OSTREL_TRY_VOID(guard.check_write_allowed(*decided));
            renamed = OSTREL_TRY(apply_document_rename(current, *input.title));
            if (renamed)
                logger()->info("Renamed file to: {}", quoted_text(path_text(*renamed)));
        }
    }

    DocumentFieldUpdate fields;
    fields.title = input.title;
    // Only the presence of new text is passed on, so that an input with nothing but content is not
    // turned down as empty.
    fields.has_content = input.content.has_value();
    fields.summary = input.summary;
    if (renamed)
        fields.file_path = display_path(*renamed);
    fields.id = std::string(id);
    if (auto updated = update_document_fields(database, fields); !updated) {
        // The row still names the old file: put the file back so the two stay in step.
        // Never over a file that took the old name in the meantime.
        if (renamed && ::renameat2(AT_FDCWD, renamed->c_str(), AT_FDCWD, current.c_str(), RENAME_NOREPLACE) != 0)
            logger()->warn("Could not move {} back to {}: {}", path_text(*renamed), entry.file_path,
                           system_error_text(errno));
        return fail(updated.error());
    }

    // Must use the new path after a rename: under the old name no file is left, and
    // write_document_content would create a second one there. A failure at this point leaves the
    // rename and the changed row in place.
    if (input.content)
        OSTREL_TRY_VOID(write_document_content(renamed.value_or(current), *input.content));
    return get_document(database, id);
}

Result<void> delete_document(Database& database, WriteGuard& guard, std::string_view id, const MoveToTrash& trash)
{
    const DocumentIndexEntry entry = OSTREL_TRY(load_document_entry(database, id));
    const fs::path file(entry.file_path);
    // A document without a file on disk skips the guard and the trash and loses only its index
    // data.
    if (!has_no_file(entry.file_path) && file_metadata_readable(file)) {
        OSTREL_TRY_VOID(guard.check_write_allowed(file));
        // Comes before any deletion in the database, so a file that could not be moved keeps its
        // row and stays reachable.
        OSTREL_TRY_VOID(trash(file));
    }
    // The vectors live in their own table; what is left of them after a failure here is an
    // orphan that the garbage collector removes.
    (void)remove_document_embeddings(database, entry.id);
    // Of the database steps here, only this one can make the operation fail; the results of the
    // embedding removal and the statistics are dropped on purpose.
    OSTREL_TRY_VOID(delete_document_rows(database, entry.id));
    (void)recalculate_indexing_stats(database);
    return ok();
}

} // namespace ostrel::documents

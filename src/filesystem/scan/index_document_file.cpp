#include "filesystem/scan/index_document_file.hpp"

#include <cerrno>
#include <sys/stat.h>

#include "database/database.hpp"
#include "filesystem/document_id.hpp"
#include "filesystem/document_id_stamping.hpp"
#include "filesystem/file_read.hpp"
#include "filesystem/scan/document_index_rows.hpp"
#include "filesystem/scan/document_text_summary.hpp"
#include "filesystem/scan/duplicate_id_remint.hpp"
#include "filesystem/scan/file_entry_build.hpp"
#include "filesystem/scan/frontmatter_heal.hpp"
#include "filesystem/scan/id_location.hpp"
#include "filesystem/scan/id_write_policy.hpp"
#include "filesystem/scan/identity_reconcile.hpp"
#include "filesystem/scan/scan_log.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/text.hpp"
#include "util/time_format.hpp"
#include "util/utf8.hpp"

namespace ostrel {

namespace {

// The values of the file that change with its content: hash, size and modification time.
void read_file_facts(const std::filesystem::path& path, DocumentIndexRow& row)
{
    auto hash = hash_file(path);
    row.file_hash = hash ? std::move(*hash) : std::string();
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        row.file_size = static_cast<std::int64_t>(info.st_size);
        const UtcTime modified{std::chrono::seconds(info.st_mtim.tv_sec) +
                               std::chrono::nanoseconds(info.st_mtim.tv_nsec)};
        row.file_modified_at = format_rfc3339(modified, UtcSuffix::PlusZero);
    } else {
        row.file_size = 0;
        row.file_modified_at = format_rfc3339(now_utc(), UtcSuffix::PlusZero);
    }
}

// Settles the identity of a file the index knows by its path, with index id `index_id`.
std::string settle_known_file(Database& database, const std::filesystem::path& path, const std::string& normalized,
                              const std::string& index_id)
{
    const std::optional<std::string> disk_id = read_document_id_from_file(path);
    if (!disk_id) {
        heal_frontmatter_id(path, index_id);
        return index_id;
    }
    if (*disk_id == index_id)
        return index_id;
    auto outcome = reconcile_document_identity(database, normalized, index_id, *disk_id);
    if (!outcome) {
        log::get(k_file_scanner_log_target)
            ->warn("identity reconcile failed for {}: {}", normalized, outcome.error().message());
        return index_id;
    }
    return *outcome == ReconcileOutcome::Rekeyed ? *disk_id : index_id;
}

} // namespace

Result<std::optional<std::string>> index_document_file(Database& database, const std::filesystem::path& path)
{
    auto logger = log::get(k_file_scanner_log_target);
    const std::string normalized = display_path(path);

    // Only regular files are documents; reading a named pipe or a device would wait for ever.
    if (struct stat metadata {}; ::stat(path.c_str(), &metadata) == 0 && !S_ISREG(metadata.st_mode))
        return fail("Not a regular file: ", normalized);

    if (auto index_id = OSTREL_TRY(select_document_id_by_path(database, normalized)))
        return std::optional(settle_known_file(database, path, normalized, *index_id));

    std::string id;
    if (auto disk_id = read_document_id_from_file(path))
        id = std::move(*disk_id);
    else if (may_write_document_id(path))
        id = OSTREL_TRY(ensure_document_id(path));
    else
        id = generate_document_id(); // kept in the database only, see id_write_policy.hpp

    const std::string bytes = OSTREL_TRY(read_file_bytes(path));
    if (!utf8::is_valid(bytes))
        return fail("stream did not contain valid UTF-8");
    const DocumentTextSummary text = summarize_document_text(bytes);

    DocumentIndexRow row;
    row.id = id;
    row.file_path = normalized;
    row.file_name = entry_file_name(path);
    row.title = file_name_text(path).value_or("Untitled");
    row.category = text.category;
    row.tags = tags_column_text(text.tags);
    row.summary = text.summary;
    row.word_count = text.word_count;
    read_file_facts(path, row);
    row.now = format_rfc3339(now_utc(), UtcSuffix::PlusZero);

    const IdLocation location = OSTREL_TRY(find_indexed_path(database, id, normalized));
    switch (location.kind) {
    case IdLocation::Kind::Unclaimed:
        OSTREL_TRY_VOID(insert_document_index_row(database, row));
        return std::optional(id);
    case IdLocation::Kind::StaleRow:
        OSTREL_TRY(update_document_index_row(database, row));
        logger->info("Rebound moved document {} → {}", id, normalized);
        return std::optional(id);
    case IdLocation::Kind::LiveFile:
        break;
    }

    if (!is_valid_document_id(id)) {
        logger->warn("duplicate frontmatter id '{}' shared by {} and {}; skipping {}", id, location.live_path,
                     normalized, normalized);
        return std::optional<std::string>();
    }
    auto new_id = OSTREL_TRY(remint_duplicate_id(database, path));
    if (!new_id)
        return std::optional<std::string>();
    row.id = *new_id;
    read_file_facts(path, row); // the re-mint rewrote the file
    OSTREL_TRY_VOID(insert_document_index_row(database, row));
    return std::optional(std::move(*new_id));
}

} // namespace ostrel

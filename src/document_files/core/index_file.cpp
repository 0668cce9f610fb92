#include "document_files/core/index_file.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <system_error>

#include "database/database.hpp"
#include "document_files/core/document_file_io.hpp"
#include "document_files/core/file_first_log.hpp"
#include "document_files/core/index_file_statements.hpp"
#include "document_files/core/parsed_document.hpp"
#include "filesystem/atomic_write.hpp"
#include "filesystem/document_id.hpp"
#include "filesystem/document_id_stamping.hpp"
#include "filesystem/scan/document_text_summary.hpp"
#include "filesystem/scan/duplicate_id_remint.hpp"
#include "filesystem/scan/file_entry_build.hpp"
#include "filesystem/scan/frontmatter_heal.hpp"
#include "filesystem/scan/id_location.hpp"
#include "filesystem/scan/id_write_policy.hpp"
#include "filesystem/scan/identity_reconcile.hpp"
#include "filesystem/settings_workspace_roots.hpp"
#include "filesystem/write_guard.hpp"
#include "filesystem/write_guard_call.hpp"
#include "indexing/chunk_store/chunk_sync.hpp"
#include "indexing/chunk_store/run_chunk_document.hpp"
#include "indexing_queue/indexing_queue.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"
#include "util/content_hash.hpp"
#include "util/log.hpp"
#include "util/time_format.hpp"
#include "util/utf8.hpp"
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

// The file of the call, read once at the start. A step that writes into it (an id stamped or
// re-minted) drops the read, so that the row is written from the file as it is afterwards; the
// stamping of a new id gives the file as it wrote it instead (`stamped`).
class CallFile {
public:
    explicit CallFile(fs::path file_path) : path(std::move(file_path)) {}

    fs::path path;
    bool stamped = false; // the id was just written into the file, and the read is the file as written

    const std::optional<FileSnapshot>& read() const { return m_read; }
    std::optional<FileSnapshot> take_read()
    {
        forget_carried();
        return std::exchange(m_read, std::nullopt);
    }
    // `carried`: the id the bytes are known to carry, when the caller knows it.
    void set_read(FileSnapshot read, std::optional<std::string> carried = std::nullopt)
    {
        m_read = std::move(read);
        forget_carried();
        if (carried) {
            m_carried = std::move(carried);
            m_carried_known = true;
        }
    }

    // The id the read carries (document_id_from_bytes), worked out once.
    const std::optional<std::string>& id() const
    {
        if (!m_carried_known) {
            m_carried = m_read ? document_id_from_bytes(m_read->bytes) : std::nullopt;
            m_carried_known = true;
        }
        return m_carried;
    }

private:
    void forget_carried()
    {
        m_carried.reset();
        m_carried_known = false;
    }

    std::optional<FileSnapshot> m_read; // nothing when it could not be read, or after a write
    mutable std::optional<std::string> m_carried; // the id of m_read, once worked out
    mutable bool m_carried_known = false;
};

// Step 1: the id the file has, or gets.
Result<std::string> resolve_index_identity(Database& database, WriteGuardCall& guard, std::string_view path,
                                           CallFile& file, MintIfMissing mint)
{
    if (auto disk_id = file.id())
        return std::move(*disk_id);
    auto row_id = OSTREL_TRY(select_indexed_id(database, path));
    if (mint == MintIfMissing::Yes) {
        OSTREL_TRY_VOID(guard.check_write_allowed(file.path));
        // A plain text file, or a file reached through a link, never gets front matter written
        // into it (see id_write_policy.hpp): its id lives in the index only.
        if (!may_write_document_id(file.path))
            return row_id ? std::move(*row_id) : generate_document_id();
        std::optional<FileSnapshot> read = file.take_read();
        if (row_id)
            return OSTREL_TRY(stamp_document_id(file.path, *row_id)).id;
        if (!read)
            return ensure_document_id(file.path);
        EnsuredDocumentId ensured = OSTREL_TRY(ensure_document_id(file.path, *read));
        if (ensured.written) {
            file.set_read(std::move(*ensured.written), ensured.id);
            file.stamped = true;
        }
        return std::move(ensured.id);
    }
    if (row_id)
        return std::move(*row_id);
    return fail("index_file: no frontmatter.id and no document_index entry, mint_if_missing=false: ",
                display_file_name(path));
}

// Step 3: settles who holds the id; gives the id the file carries afterwards.
Result<std::string> settle_id_holder(Database& database, WriteGuardCall& guard, std::string_view path,
                                     CallFile& file, std::string id, MintIfMissing mint)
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
    OSTREL_TRY_VOID(guard.check_write_allowed(file.path));
    (void)file.take_read();
    auto new_id = OSTREL_TRY(remint_duplicate_id(database, file.path));
    if (!new_id)
        return fail("could not re-mint duplicate id '", id, "' for ", display_file_name(path), "; skipped");
    // The path's own row (when it has one under the old id) follows the file's new id, so that
    // the row written below carries the id the file carries.
    OSTREL_TRY_VOID(follow_id_with_path_row(database, path, *new_id));
    return std::move(*new_id);
}

// Step 4: the file as the row and the chunks take it: its text is parsed, hashed, checked for the
// id and chunked, and its size and time are those of the same version. The read of step 1 serves
// when nothing wrote into the file since.
Result<FileSnapshot> read_indexed_file(CallFile& file)
{
    std::optional<FileSnapshot> taken = file.take_read();
    FileSnapshot read = taken ? std::move(*taken) : OSTREL_TRY(read_file_snapshot(file.path));
    if (!utf8::is_valid(read.bytes))
        return fail("stream did not contain valid UTF-8");
    return read;
}

// Step 4: the row's values from the file as read.
IndexedDocumentValues indexed_values(std::string_view path, const fs::path& file, const FileSnapshot& read,
                                     const std::string& id)
{
    const ParsedDocument parsed = parse_document(read.bytes);
    IndexedDocumentValues values;
    values.file_hash = sha256_hex(read.bytes);
    values.id = id;
    values.file_path = std::string(path);
    values.file_name = entry_file_name(file);
    values.title = file_name_text(file).value_or("Untitled");
    values.file_size = static_cast<std::int64_t>(read.stamp.size);
    values.file_modified_at = format_rfc3339(UtcTime{std::chrono::nanoseconds(read.stamp.modified_ns)},
                                             UtcSuffix::PlusZero);
    values.category = parsed.frontmatter.category;
    values.tags = tags_column_text(parsed.frontmatter.tags);
    values.summary = parsed.frontmatter.summary;
    values.word_count = static_cast<std::int64_t>(parsed.word_count);
    values.now = format_rfc3339(now_utc(), UtcSuffix::PlusZero);
    return values;
}

// Steps 1 to 4 at once for the common case, a file that carries an id (and is text) that its
// path's row, if any, holds already and no other row holds: nothing to settle, the row is written
// in one joined transaction. Nothing (and nothing written) in every other case, which the steps
// then take one by one. The file's read stays in `file`.
Result<std::optional<SettledRow>> index_settled_file(Database& database, std::string_view path, const CallFile& file)
{
    if (!file.read() || !utf8::is_valid(file.read()->bytes))
        return std::optional<SettledRow>();
    // The id the row must end up with (step 4's check) is read from the whole text. On valid
    // UTF-8 below the read limit the id the file carries (`file.id()`) is read from the same text
    // the same way, so the one reading serves both; a longer file is read both ways.
    const std::string_view bytes = file.read()->bytes;
    const bool whole = bytes.size() < kDocumentIdReadLimit;
    const std::optional<std::string> id = whole ? file.id() : document_id_in_text(bytes);
    if (!id || (!whole && file.id() != id))
        return std::optional<SettledRow>();
    return write_indexed_document_if_settled(database, indexed_values(path, file.path, *file.read(), *id));
}

// The user settings of one call, read at most once: their roots, resolved, serve the guard's
// write checks and tell whether the root of the file has indexing on.
class CallSettings {
public:
    explicit CallSettings(const OstrelConfig& config) : m_config(config) {}

    // Nothing when the settings cannot be read.
    const std::optional<ResolvedRoots>& roots()
    {
        if (!m_read) {
            m_read = true;
            if (auto settings = read_user_config(m_config))
                m_roots = resolve_roots(settings->workspaces.roots);
        }
        return m_roots;
    }

private:
    const OstrelConfig& m_config;
    bool m_read = false;
    std::optional<ResolvedRoots> m_roots;
};

bool root_indexing_on(CallSettings& settings, std::string_view path)
{
    const auto& roots = settings.roots();
    return roots && is_path_indexing_enabled(*roots, path);
}

// Step 5: chunks the file's text (as read in step 4) again when automatic indexing applies to it:
// `switched_on` is the setting as read with the row or after it.
void auto_chunk(Database& database, CallSettings& settings, std::string_view path, std::string_view text,
                const std::string& row_id, const std::string& title, bool switched_on)
{
    // The cheapest test first: the switch was read with the row, the exclusion resolves the path
    // again.
    if (!switched_on)
        return;
    if (!root_indexing_on(settings, path))
        return;
    if (is_excluded_from_auto_chunking(path))
        return;
    if (text.size() > indexing::kMaxChunkedFileBytes || trim_white_space(text).empty())
        return;
    auto logger = log::get(kFileFirstLogTarget);
    // New chunks get their embedding job in the sync's own commit; a failure to queue it is ignored.
    auto synced = indexing::sync_document_chunks(
        database, row_id, text, title, [&](Connection& connection, const indexing::ChunkSyncResult&) {
            (void)indexing::enqueue_indexing_job(connection, row_id, "embed", kBackgroundPriority, std::nullopt);
        });
    if (!synced) {
        logger->warn("Auto-chunk failed for {}: {}", path, synced.error().message());
        return;
    }
    logger->info("Auto-chunked {}: {} chunks ({} new)", path, synced->total_chunks, synced->new_ids.size());
}

// The temporary folder as resolved, once for each value of it (TMPDIR) in this process: resolving
// it walked every component of it again for each indexed note. Empty when it cannot be resolved
// (tried again next time).
std::string resolved_temp_folder_text(const fs::path& temp)
{
    static std::mutex mutex;
    static fs::path resolved_for;
    static std::string resolved;
    {
        std::lock_guard lock(mutex);
        if (!resolved.empty() && resolved_for == temp)
            return resolved;
    }
    std::error_code error;
    std::string text = path_text(fs::weakly_canonical(temp, error));
    if (error || text.empty())
        return {};
    std::lock_guard lock(mutex);
    resolved_for = temp;
    resolved = text;
    return text;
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
    const std::string temp_text = resolved_temp_folder_text(temp);
    if (temp_text.empty())
        return false;
    if (path_starts_with(path, temp_text) || path_starts_with(path, path_text(temp)))
        return true;
    auto resolved = resolve_guard_path(fs::path(std::string(path)));
    return resolved && path_starts_with(path_text(*resolved), temp_text);
}

Result<DocumentIndexEntry> index_file(Database& database, const OstrelConfig& config, const WriteGuard& guard,
                                      std::string_view path, MintIfMissing mint)
{
    WriteGuardCall call(guard);
    return index_file(database, config, call, path, mint);
}

Result<DocumentIndexEntry> index_file(Database& database, const OstrelConfig& config, WriteGuardCall& guard,
                                      std::string_view path, MintIfMissing mint)
{
    auto settings = std::make_shared<CallSettings>(config);
    guard.take_roots_from(config.settings_path(), [settings] {
        const auto& roots = settings->roots();
        return roots ? root_paths(*roots) : std::vector<std::string>();
    });
    CallFile file{fs::path(std::string(path))};
    OSTREL_TRY_VOID(refuse_special_file(file.path));
    if (auto read = read_file_snapshot(file.path))
        file.set_read(std::move(*read));
    const auto finish_settled = [&](SettledRow& settled) {
        auto_chunk(database, *settings, path, file.read()->bytes, settled.entry.id, settled.entry.title,
                   settled.indexing_switched_on);
        return std::move(settled.entry);
    };
    if (auto settled = OSTREL_TRY(index_settled_file(database, path, file)))
        return finish_settled(*settled);
    std::string id = OSTREL_TRY(resolve_index_identity(database, guard, path, file, mint));
    // A file that was just given its id may have nothing left to settle either. The stamping gave
    // the file as it wrote it; when another writer came after, it is read again.
    bool written = file.stamped;
    if (!file.read()) {
        if (auto stamped = read_file_snapshot(file.path); stamped && document_id_from_bytes(stamped->bytes) == id) {
            file.set_read(std::move(*stamped), id);
            written = true;
        }
    }
    if (written) {
        if (auto settled = OSTREL_TRY(index_settled_file(database, path, file)))
            return finish_settled(*settled);
    }
    OSTREL_TRY_VOID(follow_id_with_path_row(database, path, id));
    id = OSTREL_TRY(settle_id_holder(database, guard, path, file, std::move(id), mint));

    const FileSnapshot read = OSTREL_TRY(read_indexed_file(file));
    const IndexedDocumentValues values = indexed_values(path, file.path, read, id);
    // The row is written and read back in one transaction; chunking writes no column of it.
    DocumentIndexEntry entry = OSTREL_TRY(write_indexed_document(database, values));
    if (auto disk_id = document_id_in_text(read.bytes); disk_id && *disk_id != entry.id)
        return fail("index row of ", display_file_name(path), " keeps id '", entry.id, "' while the file carries '",
                    *disk_id, "'; not indexed");

    auto switched_on = read_indexing_switch(database);
    auto_chunk(database, *settings, path, read.bytes, entry.id, values.title, switched_on && *switched_on);
    return entry;
}

} // namespace ostrel::document_files

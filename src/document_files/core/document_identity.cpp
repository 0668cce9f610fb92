/*
 * Settles a document's id from three sources: the file's front matter, the path's index row and a
 * candidate or fresh id. Peeking, resolving and committing all test that the path exists and
 * refuse special files before they open it. Where the file has no id, resolving and committing ask
 * the write guard before the helper that stamps one. The id on disk outranks the index, and
 * committing repairs an index row that disagrees with it.
 */
#include "document_files/core/document_identity.hpp"

#include <filesystem>
#include <sys/stat.h>

#include "database/database.hpp"
#include "document_files/core/candidate_id.hpp"
#include "document_files/core/document_file_io.hpp"
#include "document_files/core/file_first_log.hpp"
#include "filesystem/document_id.hpp"
#include "filesystem/document_id_stamping.hpp"
#include "filesystem/frontmatter_block.hpp"
#include "filesystem/scan/identity_reconcile.hpp"
#include "filesystem/write_guard.hpp"
#include "util/log.hpp"
#include "util/str_cat.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::document_files {

namespace {

bool path_exists(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

nlohmann::ordered_json to_json(const PeekDocumentIdResult& result)
{
    // ordered_json keeps the order of insertion, so the order of these assignments is the order of
    // the keys.
    nlohmann::ordered_json out;
    out["id"] = result.id;
    out["ephemeral"] = result.ephemeral;
    return out;
}

nlohmann::ordered_json to_json(const CommitDocumentIdResult& result)
{
    nlohmann::ordered_json out;
    out["id"] = result.id;
    out["diskIdChanged"] = result.disk_id_changed;
    return out;
}

Result<std::optional<std::string>> lookup_document_id(Database& database, std::string_view path)
{
    // Held until the function returns. The statement is declared later and so destroyed first,
    // while the lock is still held.
    auto locked = database.lock();
    auto statement = OSTREL_TRY(locked->prepare("SELECT id FROM document_index WHERE file_path = ?1"));
    if (!statement.bind(1, path))
        return std::optional<std::string>();
    auto stepped = statement.step();
    if (!stepped || !*stepped)
        return std::optional<std::string>();
    auto id = statement.get<std::string>(0);
    if (!id)
        return std::optional<std::string>();
    return std::optional<std::string>(std::move(*id));
}

std::string missing_file_text(std::string_view path) { return str_cat("File does not exist: ", display_file_name(path)); }

Result<PeekDocumentIdResult> peek_or_generate_document_id(Database& database, std::string_view path_text)
{
    const std::filesystem::path path{std::string(path_text)};
    if (!path_exists(path))
        return fail(missing_file_text(path_text));
    OSTREL_TRY_VOID(refuse_special_file(path));
    if (is_markdown_path(path))
        if (auto disk_id = read_document_id_from_file(path))
            return PeekDocumentIdResult{std::move(*disk_id), false};
    // The index's id wins over this one. Nothing here stores the fresh id, so it lasts only if the
    // caller has it committed.
    std::string fresh = generate_document_id();
    auto indexed = OSTREL_TRY(lookup_document_id(database, path_text));
    return PeekDocumentIdResult{indexed ? std::move(*indexed) : std::move(fresh), true};
}

Result<std::string> resolve_document_id(Database& database, const WriteGuard& guard, std::string_view path_text)
{
    const std::filesystem::path path{std::string(path_text)};
    if (!path_exists(path)) {
        if (auto indexed = OSTREL_TRY(lookup_document_id(database, path_text)))
            return std::move(*indexed);
        log::get(kFileFirstLogTarget)
            ->warn("cannot resolve document_id for {}: missing and not indexed", path_text);
        return fail("Cannot resolve document_id: file does not exist and is not indexed (",
                    display_file_name(path_text), ")");
    }
    OSTREL_TRY_VOID(refuse_special_file(path));
    // The guard is asked only when an id will have to be written, so a file that already has one
    // resolves even where writing is refused.
    if (!read_document_id_from_file(path))
        OSTREL_TRY_VOID(guard.check_write_allowed(path));
    return ensure_document_id(path);
}

Result<CommitDocumentIdResult> commit_document_id(Database& database, const WriteGuard& guard,
                                                  std::string_view path_text, std::string_view candidate)
{
    if (!validate_candidate_id(candidate))
        return fail("Document id has an unexpected shape");
    const std::filesystem::path path{std::string(path_text)};
    if (!path_exists(path))
        return fail(missing_file_text(path_text));
    OSTREL_TRY_VOID(refuse_special_file(path));
    if (!read_document_id_from_file(path)) {
        // Only the minted form is ever written into a file; a hand-typed id already on disk is
        // answered as it stands.
        if (!is_valid_document_id(candidate))
            return fail("Document id has an unexpected shape");
        OSTREL_TRY_VOID(guard.check_write_allowed(path));
    }

    const StampedDocumentId stamped = OSTREL_TRY(write_document_id(path, candidate));
    if (stamped.differs) {
        // Take the candidate doc_aaaaaaaaaaaa, "Note-7" on disk and doc_bbbbbbbbbbbb in the index:
        // the row is re-keyed from doc_bbbbbbbbbbbb to "Note-7", and the answer is "Note-7" with
        // the changed flag true. A path with no row, or whose row already says "Note-7", needs no
        // re-key.
        auto indexed = OSTREL_TRY(lookup_document_id(database, path_text));
        if (indexed && *indexed != stamped.id) {
            auto reconciled = reconcile_document_identity(database, path_text, *indexed, stamped.id);
            // The file's id is already settled at this point, so a failed re-key does not alter
            // the answer.
            if (!reconciled)
                log::get(kFileFirstLogTarget)
                    ->warn("identity reconcile failed for {}: {}", path_text, reconciled.error().message());
        }
    }
    return CommitDocumentIdResult{stamped.id, stamped.differs};
}

} // namespace ostrel::document_files

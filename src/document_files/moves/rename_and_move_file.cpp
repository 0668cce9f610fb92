/*
 * Carries out the rename and move commands: refuse workspace roots, ask the write guard, move on
 * disk without replacing, then bring the index rows along. Each step returns early on failure, so
 * the index is touched only after the disk move has succeeded. The two commands differ in that a
 * move creates missing target folders and writes categories, while a rename may strip front
 * matter.
 */
#include <array>
#include <system_error>

#include "document_files/moves/file_moves.hpp"
#include "document_files/moves/index_row_moves.hpp"
#include "document_files/moves/moves_log.hpp"
#include "document_files/moves/no_replace_move.hpp"
#include "document_files/moves/registered_root.hpp"
#include "filesystem/atomic_write.hpp"
#include "filesystem/frontmatter_block.hpp"
#include "util/os_error.hpp"
#include "util/utf8.hpp"

namespace ostrel::file_moves {

namespace {

namespace fs = std::filesystem;

// Follows links, so a link to a folder counts as a folder; a path that cannot be examined counts
// as a file. Callers ask before the move, while `from` still exists.
MovedKind kind_of(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error) ? MovedKind::Folder : MovedKind::File;
}

// A Markdown file renamed to another kind of file loses its front-matter block, and one line
// break after it, so the new file begins with the body. Failures are logged and change nothing.
// The rewrite is abandoned when another writer changed the file since it was read.
void strip_front_matter_after_rename(const fs::path& path)
{
    auto snapshot = read_file_snapshot(path);
    // Invalid UTF-8 is turned into the same error as a failed read, so both are logged below and
    // the bytes stay as they are.
    if (snapshot && !utf8::is_valid(snapshot->bytes))
        snapshot = tl::unexpected(Error("stream did not contain valid UTF-8"));
    if (!snapshot) {
        moves_log()->warn("rename_file: could not read {} to strip frontmatter: {}", path.string(),
                          snapshot.error().message());
        return;
    }
    const auto body = strip_frontmatter(snapshot->bytes);
    if (!body)
        return;
    if (auto replaced = replace_file_atomically(path, *body, TargetExpectation::of(*snapshot)); !replaced)
        moves_log()->error("rename_file: failed to strip frontmatter from {}: {}", path.string(),
                           replaced.error().message());
}

Result<void> create_parent_folders(const fs::path& path)
{
    // A bare file name has no parent part, and there is nothing to create for it.
    const fs::path parent = path.parent_path();
    if (parent.empty())
        return ok();
    std::error_code error;
    fs::create_directories(parent, error);
    if (error)
        return fail(os_error(error));
    return ok();
}

} // namespace

Result<void> rename_file(Database& database, const OstrelConfig& config, WriteGuard& guard, std::string_view from_text,
                         std::string_view to_text)
{
    OSTREL_TRY_VOID(refuse_workspace_root(config, from_text));
    const fs::path from(from_text);
    const fs::path to(to_text);
    // When the guard accepts the pair as an in-place rename, only `from` has to pass the write
    // check; otherwise both ends must.
    const bool in_place = guard.check_rename_allowed(from, to);
    if (in_place) {
        OSTREL_TRY_VOID(guard.check_write_allowed(from));
    } else {
        const std::array paths{from, to};
        OSTREL_TRY_VOID(guard.check_write_allowed(paths));
    }
    if (path_entry_exists(to))
        return fail(kTargetFileExists);
    const MovedKind kind = kind_of(from);
    // No folder is created: the folder of `to` must exist.
    OSTREL_TRY_VOID(move_path_no_replace(from, to, kTargetFileExists));
    // Recorded only after the move succeeded, so a failed rename leaves no gesture for a path it
    // never produced.
    if (in_place)
        guard.record_open_gesture(to);
    // Renaming "note.md" to "note.txt" strips the block, while "note.md" to "other.md" keeps it.
    // The rewrite works on `to`, as the content already lies there.
    if (kind == MovedKind::File && is_markdown_path(from) && !is_markdown_path(to))
        strip_front_matter_after_rename(to);
    // Only a folder's rows change category (they now lie below another folder name).
    const std::vector<std::string> roots = kind == MovedKind::Folder ? category_roots(config) : std::vector<std::string>();
    return follow_move_in_index(database, from_text, to_text, kind, CategoryUpdate::Keep, roots);
}

Result<void> move_file(Database& database, const OstrelConfig& config, WriteGuard& guard, std::string_view from_text,
                       std::string_view to_text)
{
    OSTREL_TRY_VOID(refuse_workspace_root(config, from_text));
    const fs::path from(from_text);
    const fs::path to(to_text);
    const std::array paths{from, to};
    OSTREL_TRY_VOID(guard.check_write_allowed(paths));
    // Tested before the folders are made, so a move to a taken name creates none. The exclusive
    // move below still catches a file that appears in between.
    if (path_entry_exists(to))
        return fail(kTargetFileExists);
    OSTREL_TRY_VOID(create_parent_folders(to));
    const MovedKind kind = kind_of(from);
    OSTREL_TRY_VOID(move_path_no_replace(from, to, kTargetFileExists));
    // Needed for single files too, unlike in a rename, because a move can put a document under
    // another category.
    const std::vector<std::string> roots = category_roots(config);
    return follow_move_in_index(database, from_text, to_text, kind, CategoryUpdate::Write, roots);
}

} // namespace ostrel::file_moves

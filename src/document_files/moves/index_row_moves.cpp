/*
 * Keeps document_index in line with changes on disk, either for one row by its exact path or for
 * the rows below a folder. Folder work goes through paths_under_folder, which reads the matching
 * paths into a list, and then changes the rows one at a time by exact path. follow_move_in_index
 * combines the two in one transaction: first the row of the moved item, then, for a folder, the
 * rows beneath it. The other row functions open no transaction of their own, so a caller that
 * needs all or nothing has to supply one.
 */
#include "document_files/moves/index_row_moves.hpp"

#include <vector>

#include "database/connection.hpp"
#include "database/database.hpp"
#include "filesystem/frontmatter_block.hpp"
#include "util/str_cat.hpp"
#include "util/utf8.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::file_moves {

namespace {

// The stored paths under `folder` that begin with `prefix` byte for byte, collected before any
// row is changed.
Result<std::vector<std::string>> paths_under_folder(Connection& connection, std::string_view folder,
                                                    std::string_view prefix)
{
    // LIKE only narrows the candidates; whether a row belongs to the folder is decided by the
    // prefix test below.
    const FolderLikePattern like = build_folder_like_pattern(folder);
    auto query = OSTREL_TRY(
        connection.prepare(str_cat("SELECT file_path FROM document_index WHERE file_path LIKE ?1", kLikeEscapeClause)));
    OSTREL_TRY_VOID(query.bind(1, like.pattern));
    std::vector<std::string> paths;
    while (OSTREL_TRY(query.step())) {
        auto path = query.get<std::string>(0);
        if (path && path->starts_with(prefix))
            paths.push_back(std::move(*path));
    }
    // The query ends with this function, so no read is open on the table while the callers update
    // or delete its rows. Changing rows during a running SELECT could make SQLite visit a row
    // again under its new path.
    return paths;
}

} // namespace

std::string index_file_name(std::string_view path)
{
    const auto name = path_file_name(path);
    if (!name || !utf8::is_valid(*name))
        return {};
    return std::string(*name);
}

std::string title_from_file_name(std::string_view path)
{
    std::string name = index_file_name(path);
    return name.empty() ? std::string("Untitled") : name;
}

// "/w/A" and "/w/A//" both give "/w/A/", and "/" stays "/". The closing slash keeps "/w/AB/n.md"
// from counting as a path under "/w/A".
std::string folder_prefix(std::string_view path)
{
    while (path.ends_with('/'))
        path.remove_suffix(1);
    return str_cat(path, "/");
}

Result<void> rename_index_row(Connection& connection, std::string_view to, std::string_view file_name,
                              std::string_view title, std::string_view from)
{
    auto statement = OSTREL_TRY(connection.prepare("UPDATE document_index\n"
                                                   "             SET file_path = ?1, file_name = ?2, title = ?3, "
                                                   "updated_at = datetime('now')\n"
                                                   "             WHERE file_path = ?4"));
    // The values are bound in the order of ?1 to ?4, so the old path, which selects the row, comes
    // last.
    OSTREL_TRY_VOID(statement.bind_all(to, file_name, title, from));
    OSTREL_TRY(statement.execute());
    return ok();
}

Result<void> move_index_row(Connection& connection, std::string_view to, std::string_view file_name,
                            std::string_view title, const std::optional<std::string>& category,
                            std::string_view from)
{
    auto statement = OSTREL_TRY(connection.prepare("UPDATE document_index\n"
                                                   "             SET file_path = ?1, file_name = ?2, title = ?3, "
                                                   "category = ?4, updated_at = datetime('now')\n"
                                                   "             WHERE file_path = ?5"));
    // An empty category is a value of its own, for a file directly in a root; it is distinct from
    // an absent one, which stands for a path outside the roots.
    OSTREL_TRY_VOID(statement.bind_all(to, file_name, title, category, from));
    OSTREL_TRY(statement.execute());
    return ok();
}

Result<void> rewrite_index_paths_under_folder(Connection& connection, std::string_view from,
                                              std::string_view old_prefix, std::string_view new_prefix,
                                              std::span<const std::string> roots)
{
    const auto paths = OSTREL_TRY(paths_under_folder(connection, from, old_prefix));
    // Prepared once and bound anew for each row in the loop.
    auto update = OSTREL_TRY(connection.prepare("UPDATE document_index\n"
                                                "                 SET file_path = ?1, file_name = ?2, category = ?3, "
                                                "updated_at = datetime('now')\n"
                                                "                 WHERE file_path = ?4"));
    for (const std::string& old_path : paths) {
        // The cut is in range because each listed path begins with old_prefix. From "/w/A/" to
        // "/w/B/", the path "/w/A/x/n.md" keeps "x/n.md" and becomes "/w/B/x/n.md".
        const std::string new_path = str_cat(new_prefix, std::string_view(old_path).substr(old_prefix.size()));
        // Worked out from the new path, since a move can change both the root and the folder below
        // it.
        const std::optional<std::string> category = relative_folder_in_root(new_path, roots);
        OSTREL_TRY_VOID(update.bind_all(new_path, index_file_name(new_path), category, old_path));
        OSTREL_TRY(update.execute());
    }
    return ok();
}

Result<void> delete_index_row_by_path(Connection& connection, std::string_view path)
{
    auto statement = OSTREL_TRY(connection.prepare("DELETE FROM document_index WHERE file_path = ?1"));
    OSTREL_TRY_VOID(statement.bind(1, path));
    OSTREL_TRY(statement.execute());
    return ok();
}

// Deletes by exact path from the filtered list; a single DELETE with LIKE would also take rows of
// a folder whose name differs only in ASCII case.
Result<void> delete_index_rows_under_folder(Connection& connection, std::string_view folder)
{
    const auto paths = OSTREL_TRY(paths_under_folder(connection, folder, folder_prefix(folder)));
    for (const std::string& path : paths)
        OSTREL_TRY_VOID(delete_index_row_by_path(connection, path));
    return ok();
}

Result<void> follow_move_in_index(Database& database, std::string_view from, std::string_view to, MovedKind kind,
                                  CategoryUpdate category_update, std::span<const std::string> roots)
{
    return database.transaction([&](Connection& connection) -> Result<void> {
        const std::string file_name = index_file_name(to);
        const std::string title = title_from_file_name(to);
        // The choice concerns the item's own row only; rows below a folder get their category
        // recomputed in either case.
        if (category_update == CategoryUpdate::Write)
            OSTREL_TRY_VOID(move_index_row(connection, to, file_name, title, relative_folder_in_root(to, roots), from));
        else
            OSTREL_TRY_VOID(rename_index_row(connection, to, file_name, title, from));
        // The folder's own path lacks the closing slash and so never matches the prefix, which is
        // why its row needed the separate update above.
        if (kind == MovedKind::Folder)
            OSTREL_TRY_VOID(rewrite_index_paths_under_folder(connection, from, folder_prefix(from), folder_prefix(to), roots));
        return ok();
    });
}

} // namespace ostrel::file_moves

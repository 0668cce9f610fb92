#pragma once

// The statements that keep `document_index` in step with a move, rename or removal on disk. Rows
// are rewritten in place and keep their `id`, so chunks, queue jobs and chat messages, which
// refer to the id, follow the document; a deleted row takes its chunks, their embeddings and its
// queue jobs with it through the schema's cascading foreign keys.
//
// The statement functions run on a `Connection` whose `Database` lock the caller holds, so a
// command can put all the statements of one change into one transaction
// (Database::transaction); follow_move_in_index does exactly that for a moved item. A path
// without a row is no error: the number of rows changed is never examined. Failures carry the
// database's own message ("UNIQUE constraint failed: document_index.file_path").

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel {
class Connection;
class Database;
} // namespace ostrel

namespace ostrel::file_moves {

// The `file_name` column for a path: its last component, or the empty text when it has none or
// the name is not valid UTF-8.
std::string index_file_name(std::string_view path);

// The `title` column written by a rename or move: the file name with its extension ("Plan.md"),
// or "Untitled" when the path has no usable file name. The front matter's title is not read.
std::string title_from_file_name(std::string_view path);

// Points the row of `from` at `to`, with its new file name and title.
Result<void> rename_index_row(Connection& connection, std::string_view to, std::string_view file_name,
                              std::string_view title, std::string_view from);

// The same, with the category (the folder below its workspace root; NULL outside every root).
Result<void> move_index_row(Connection& connection, std::string_view to, std::string_view file_name,
                            std::string_view title, const std::optional<std::string>& category,
                            std::string_view from);

// Rewrites every row under the folder `from`: a row whose path begins, byte for byte, with
// `old_prefix` ("<folder>/") gets `new_prefix` in its place, with the file name and the category
// of the new path among `roots` (resolved workspace roots); titles stay. The LIKE query that finds
// the candidates ignores ASCII case, so the byte test keeps the rows of "Projects" away from
// "projects". Stops at the first failing update.
Result<void> rewrite_index_paths_under_folder(Connection& connection, std::string_view from,
                                              std::string_view old_prefix, std::string_view new_prefix,
                                              std::span<const std::string> roots);

// Deletes the row whose `file_path` is exactly `path`.
Result<void> delete_index_row_by_path(Connection& connection, std::string_view path);

// Deletes every row under the folder `folder` (component-wise, byte for byte), not the row of
// the folder's own path.
Result<void> delete_index_rows_under_folder(Connection& connection, std::string_view folder);

// `path` with every trailing "/" removed and one "/" appended: the text every path under the
// folder begins with.
std::string folder_prefix(std::string_view path);

enum class MovedKind : bool { File, Folder };
enum class CategoryUpdate : bool { Keep, Write };

// In one transaction: the row of `from` points at `to` with its new file name and title (and,
// with CategoryUpdate::Write, its category among `roots`); for a folder, every row under it
// follows as rewrite_index_paths_under_folder rewrites them. Nothing is written when any
// statement fails.
Result<void> follow_move_in_index(Database& database, std::string_view from, std::string_view to, MovedKind kind,
                                  CategoryUpdate category_update, std::span<const std::string> roots);

} // namespace ostrel::file_moves

#pragma once

// Creating document files under a workspace root and renaming them when their title changes.
// A new file never lands outside its root: the category becomes folders below the root with
// "", "." and ".." parts and any leading "/" left out, and the folder is checked to resolve
// inside the root (a linked folder that leads elsewhere is refused). A new or renamed file never
// replaces a file that appears under its name in the meantime; the next free name is taken.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "filesystem/document_frontmatter.hpp"
#include "util/result.hpp"

namespace ostrel {

// The folder below `root` for a category: its "/"-separated parts other than "", "." and "..",
// in order ("../../etc" and "/etc" give root/etc; "Legal/NDAs" gives root/Legal/NDAs).
std::filesystem::path category_folder(const std::filesystem::path& root, std::string_view category);

// Writes a new document "<date>-<slug of title or "document">.md" (numbered when taken) into the
// root, or into the category's folder below it (created with its parents). Gives the new file's
// path. Errors: the system's message when the folder cannot be made; "Refusing to create a
// document outside its workspace folder: <folder>" when the folder resolves outside the root;
// those of unique_file_name, compose_document and write_file_atomically. A folder made before a
// later failure stays.
Result<std::filesystem::path> create_document_file(const std::filesystem::path& root,
                                                   const DocumentFrontmatter& record, std::string_view body);

// Where a document should move for its new title: its date prefix (the first 11 characters when
// the 5th, 8th and 11th are "-"), the title's slug and its extension as written ("md" when it has
// none), numbered when that name is taken. Nothing when the name would not change. Moves
// nothing. Errors: "File does not exist: <path>", "Invalid filename", those of unique_file_name.
Result<std::optional<std::filesystem::path>> rename_document_file(const std::filesystem::path& path,
                                                                  std::string_view title);

// rename_document_file, then the move itself; a file that takes the new name in the meantime is
// not replaced (the next free name is taken). Gives the new path, or nothing when no rename was
// needed; a failed move fails with the system's message.
Result<std::optional<std::filesystem::path>> apply_document_rename(const std::filesystem::path& path,
                                                                   std::string_view title);

} // namespace ostrel

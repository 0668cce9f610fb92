#pragma once

// The one text form of the paths the system stores, compares and sends to the page, and the one
// rule for which workspace root holds a file.
//
// On this platform a path is "/"-separated and case-sensitive: a backslash is an ordinary
// character of a file name and stays as it is, and letter case is never folded, because either
// would name another file. The Windows verbatim prefixes ("\\?\" and "\\?\UNC\") are still
// removed from text that carries them, as everywhere in the system.
//
// Components: "/" separates them, runs of "/" count as one, "." is dropped, ".." is a component
// of its own, and a leading "/" is the root component. Components compare byte for byte.
//
// All text operations accept any input, the empty text included, and may run on any thread.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace ostrel {

// The text of a path; bytes that are not UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

// Removes a leading "\\?\UNC\" (replaced by "\\") or "\\?\"; nothing else changes: no
// trimming, no collapsing of separators, no case change, no resolving.
std::string normalize_path_string(std::string_view text);

// The components of `text` by the rule above, as views into it.
std::vector<std::string_view> path_components(std::string_view text);

// True when the components of `prefix` begin the components of `path` ("/work" holds
// "/work/a.md" and "/work//b/c.md", not "/workshop/a.md"). An empty prefix holds nothing.
bool path_starts_with(std::string_view path, std::string_view prefix);

// True when both texts are equal once normalised, byte for byte: "A.md" and "a.md" are two
// files here, so no letter case is ignored.
bool paths_equal(std::string_view a, std::string_view b);

// The canonical absolute form of an existing path (links, "." and ".." resolved). Fails with
// the system's error text ("No such file or directory (os error 2)").
Result<std::filesystem::path> canonicalize_path(const std::filesystem::path& path);

// Where `path` would be, canonically, once created: its canonical form when it exists;
// otherwise the canonical form of its nearest existing ancestor with the missing names appended
// ("/"-joined). Nothing when the path contains "..", or when no ancestor exists (a relative path
// whose first folder is missing). Never fails.
std::optional<std::filesystem::path> resolve_guard_path(const std::filesystem::path& path);
// The same for a path that canonicalize_path could not resolve: the ancestor's part alone.
std::optional<std::filesystem::path> resolve_missing_guard_path(const std::filesystem::path& path);

// The root among `roots` that holds `path` component-wise, after normalising both: the one
// whose text as stored is longest in bytes, the later one in the list on a tie. Gives its
// position in `roots`, or nothing.
std::optional<std::size_t> find_root_index(std::string_view path, std::span<const std::string_view> roots);

// The same over any list of roots, `text_of(root)` giving each root's path text (for records
// such as a workspace root with its indexing switch).
template <class Roots, class TextOf>
std::optional<std::size_t> find_root_index(std::string_view path, const Roots& roots, TextOf&& text_of)
{
    std::vector<std::string_view> texts;
    for (const auto& root : roots)
        texts.push_back(text_of(root));
    return find_root_index(path, std::span<const std::string_view>(texts));
}

// The same, giving a copy of the root's text exactly as stored in the list.
std::optional<std::string> find_root_for_path(std::string_view path, std::span<const std::string> roots);

// The folder that holds `path`, relative to its root: "a/b" for "/docs/a/b/c.md" under "/docs",
// the empty text for a file directly in the root, nothing outside every root or for the root
// itself.
std::optional<std::string> relative_folder_in_root(std::string_view path, std::span<const std::string> roots);

// The last component of the path; the whole path normalised when it has none (it ends in ".."
// or is the root "/").
std::string display_file_name(std::string_view path);

// True for a playbook's file name: longer than 12 bytes and ending in ".playbook.md", ASCII case
// ignored ("Contract.Playbook.MD").
bool is_playbook_file_name(std::string_view file_name);

// True when the path's last component (after its last "/" or backslash) is a playbook's file name.
bool is_playbook_file(std::string_view path);

struct FileNameParts {
    std::string_view stem;
    std::optional<std::string_view> extension; // after the last dot; may be empty ("notes.")
};

// Splits a file name into stem and extension. A name longer than 12 bytes that ends in
// ".playbook.md" (ASCII case ignored) keeps its double extension ("playbook.md" as written); a
// dot that begins the name (".env") starts no extension.
FileNameParts split_file_extension(std::string_view file_name);

struct FolderLikePattern {
    std::string folder;  // the folder normalised, trailing "/" removed (a lone "/" stays)
    std::string pattern; // a LIKE pattern for every path under the folder
    std::string prefix;  // the exact text every path under the folder begins with: folder + "/"
};

// For SQL that selects the stored paths under a folder: bind `pattern` as a parameter of
// "<column> LIKE ?n ESCAPE '\'". "%", "_" and "\" of the folder are escaped with "\", then
// "/%" is appended (only "%" when the text already ends with "/").
//
// SQLite's LIKE ignores the case of ASCII letters, so the pattern of "/docs" also selects
// "/Docs/a.md", another folder here. Add the exact test with `prefix`:
//   "<column> LIKE ?1 ESCAPE '\' AND substr(<column>, 1, length(?2)) = ?2"
FolderLikePattern build_folder_like_pattern(std::string_view folder);

inline constexpr std::string_view kLikeEscapeClause = " ESCAPE '\\'";

} // namespace ostrel

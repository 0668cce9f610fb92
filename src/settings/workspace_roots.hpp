#pragma once

// The operations every user of the workspace roots shares: a root's stored text to a canonical
// folder ("~" for the home folder), the checks before a folder may become a root, the messages
// of root errors, and whether a file lies in a root whose indexing is on.
//
// On this platform paths are case-sensitive and a backslash is an ordinary file-name character:
// roots compare byte for byte once normalised (util/workspace_path.hpp), so "/work/notes" and
// "/work/Notes" are two roots.
//
// "~" expansion follows the shell: "~" and "~/rest" are the user's home folder ("~/" may be
// repeated: "~/~/Notes" is Notes in the home folder), and "~name/rest" is the home folder of
// the user `name`, never a folder `name` in one's own home. All operations hold no state and
// may run on any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "settings/user_config.hpp"
#include "util/result.hpp"

namespace ostrel {

// The refusal of a root operation.
struct RootError {
    enum class Kind {
        AlreadyExists, // the folder is a root already; `path` as the caller wrote it
        NotFound,      // not a configured root (the root commands produce it); `path`
        NotADirectory, // `path` is the canonical path, normalised
        DoesNotExist,  // `path` as the caller wrote it
        Nested,        // `path` lies inside `outer` (both canonical, normalised)
    };
    Kind kind;
    std::string path;
    std::string outer;         // Nested only
    bool new_is_outer = false; // Nested only: an existing root (`path`) lies inside the new folder (`outer`)

    bool operator==(const RootError&) const = default;
};

// "Root already exists: <p>", "Root not found: <p>", "Path is not a directory: <p>",
// "Path does not exist: <p>", "Nested root: <new> is inside existing root <root>", and for an
// existing root inside the new folder "Nested root: <new> contains existing root <root>".
std::string format_root_error(const RootError& error);

// The user's home folder: $HOME when it is set to an absolute path, else the password
// database's entry of the current user; none when neither tells it.
std::optional<std::filesystem::path> home_folder();

// "~" expansion only: no check, no canonicalisation. A path that does not begin with "~", or
// whose home folder cannot be told (no home, or "~name" for an unknown user), is unchanged.
std::filesystem::path expand_home_prefix(std::string_view path);
// The same with the current user's home folder given (none: it cannot be told).
std::filesystem::path expand_home_prefix(std::string_view path, const std::optional<std::filesystem::path>& home);

// Each root written as a relative path ("notes", "./notes", "../shared") becomes `folder` joined
// with it, lexically normalised, without a trailing separator. The settings store anchors the
// roots it reads at the user's home folder: the folder the program happens to start in would give
// the same text another folder at every start, and a root two texts for the same files. Absolute
// paths, "~" paths and empty texts are left as they are.
void anchor_relative_roots(std::vector<WorkspaceRoot>& roots, const std::filesystem::path& folder);

// Each folder once: of the roots that name one folder (a relative and an absolute path, "~", a
// link), the first, in stored order, as the index's sync takes them; a root whose folder cannot be
// found is told apart by its text.
std::vector<WorkspaceRoot> distinct_roots(std::vector<WorkspaceRoot> roots);

// The canonical folder of a root's text, normalised. Fails with "Could not find home directory"
// for a path that begins with "~" whose home folder cannot be told, or with
// "Failed to resolve path '<path as given>': <system error>".
Result<std::string> resolve_root_path(std::string_view path);
Result<std::string> resolve_root_path(std::string_view path, const std::optional<std::filesystem::path>& home);

// The canonical path of a folder that may become a new root, or the refusal: in this order the
// folder must resolve (DoesNotExist), be a folder (NotADirectory), not equal an existing root
// (AlreadyExists) and neither lie inside an existing root nor hold one (Nested). Existing roots
// that no longer resolve take no part.
std::variant<std::string, RootError> validate_new_root(const std::vector<WorkspaceRoot>& existing, std::string_view path);

struct ResolvedRoot {
    std::string path; // canonical, normalised
    bool indexing = false;
};

// The configured roots that resolve, in the configured order, for repeated membership questions.
using ResolvedRoots = std::vector<ResolvedRoot>;

ResolvedRoots resolve_roots(const std::vector<WorkspaceRoot>& roots);

// Which configured roots a list of resolved folders covers.
enum class RootSelection {
    All,
    IndexingOn, // only the roots whose indexing switch is on
};

// The one form of "the configured roots that resolve": the canonical, normalised folders of the
// selected roots, in the configured order. A root that does not resolve (a folder gone, "~"
// without a home) is left out without a word.
std::vector<std::string> resolved_root_paths(const std::vector<WorkspaceRoot>& roots,
                                             RootSelection selection = RootSelection::All);

// The folders of roots resolved already, in their order.
std::vector<std::string> root_paths(const ResolvedRoots& roots);

// True when the longest resolved root that holds `path` (resolved like a root, or with only "~"
// expanded when it cannot be, e.g. a deleted file) has indexing on. Never fails.
bool is_path_indexing_enabled(const ResolvedRoots& roots, std::string_view path);

// resolve_roots and is_path_indexing_enabled in one call.
bool should_index_path(const std::vector<WorkspaceRoot>& roots, std::string_view path);

// The configured root that `path` names itself (not a folder inside one), as the settings store
// its text: a root with the same path components as `path`, or one that resolves to the folder
// `path` names or resolves to. Nothing when no root matches.
std::optional<std::string> find_configured_root(const std::vector<WorkspaceRoot>& roots, std::string_view path);

} // namespace ostrel

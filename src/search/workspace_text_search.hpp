#pragma once

// Plain text search over the documents on disk: every line of the searchable files (extensions
// "md", "markdown", "txt" in any case) whose lower-cased form contains the lower-cased query, in
// the order the walk finds them, each with the lines around it. No ranking: every hit scores 1.0.
//
// The walk of a root is depth first in the order the file system lists a folder (nothing is
// sorted); names that begin with "." are skipped, folders and files alike; links are followed,
// except to a folder that is already on the path from the root (a link to itself or to a folder
// above it), which is not entered again; folders more than 20 levels below the root are not
// entered. Only regular files are read, and only those of at most 10 MiB, never more than that
// plus one byte: a named pipe or a link to a device under a note's name is skipped. A file that
// cannot be read or is not UTF-8 gives no hits. The front matter is not searched; line numbers
// count from the first line of the body.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel::search {

inline constexpr std::size_t kMaxSearchDepth = 20;
inline constexpr std::uint64_t kMaxSearchFileBytes = 10 * 1024 * 1024;
inline constexpr std::uint64_t kDefaultSearchLimit = 20;

struct WorkspaceSearchHit {
    std::string file_path; // normalized path text; the label for an in-memory text
    std::string file_name; // the last component, or "unknown"; the label for an in-memory text
    std::uint64_t line_number = 0; // from 1, in the body
    std::string line_content;      // without its line end
    std::string context_before;    // empty for the body's first line
    std::string context_after;     // empty for the body's last line
    float score = 1.0f;
};

// `filePath`, `fileName`, `lineNumber`, `lineContent`, `contextBefore`, `contextAfter`, `score`.
nlohmann::ordered_json to_json(const WorkspaceSearchHit& hit);
nlohmann::ordered_json to_json(const std::vector<WorkspaceSearchHit>& hits);
// The same, the hits' texts moved into the answer rather than copied: a search with many hits
// then holds its lines once, not once in the hits and again in the answer.
nlohmann::ordered_json to_json(std::vector<WorkspaceSearchHit>&& hits);

// The extension test: the text after the file name's last ".", lower-cased, is "md", "markdown"
// or "txt"; a name whose only "." is its first character has none.
bool is_searchable_file(const std::filesystem::path& path);

// Searches each root in order, each walk stopping at `limit` hits, then shares `limit` among the
// roots in passes (one more hit for each root that has one, round after round), in root order.
// Fails with the system's text when an entry of a folder listing cannot be read; the hits found
// so far are then dropped. A folder that cannot be listed gives no hits and no error. An empty
// root list or a limit of 0 gives no hits.
Result<std::vector<WorkspaceSearchHit>> search_workspace_text(const std::vector<std::filesystem::path>& roots,
                                                              std::string_view query, std::uint64_t limit);

// The same search, its answer written as JSON text while the hits are found: exactly the bytes of
// to_json(search_workspace_text(roots, query, limit)).dump(), one piece after another (none
// empty). The pieces are written once and kept as they were written, about a MB each at most,
// never joined: an answer of hundreds of MB is held once, without the hits or their tree.
Result<std::vector<std::string>> search_workspace_json(const std::vector<std::filesystem::path>& roots,
                                                       std::string_view query, std::uint64_t limit);

// An answer of search_workspace_json while it is written: its first pieces, and, unless it is
// complete, what gives the pieces written next (none empty; an empty list once the answer has
// ended, and nothing is to be asked after that) or the failure that ended it. Destroying `rest`
// stops the search.
struct WorkspaceJsonBeingWritten {
    std::vector<std::string> beginning;
    std::function<Result<std::vector<std::string>>()> rest; // empty when the answer is complete
};

// search_workspace_json for a transport that sends the answer while it is written. Several roots
// share the limit only once all are searched: their answer comes complete. The answer of one root
// begins once its walk has ended without an error, or once about a MB of it is written: a failure
// before then fails the search as search_workspace_json does; one after it ends the answer with a
// last record {"error": "<sentence>"} (search/answer_failure_record.hpp), and `rest` never fails.
// Otherwise the bytes are those of search_workspace_json's answer.
Result<WorkspaceJsonBeingWritten> stream_workspace_json(const std::vector<std::filesystem::path>& roots,
                                                        std::string_view query, std::uint64_t limit);

// Searches the one file at `path` when it is searchable (no name test, no walk). Never fails.
std::vector<WorkspaceSearchHit> search_file_text(const std::filesystem::path& path, std::string_view query,
                                                 std::uint64_t limit);

// Searches a text held in memory; `label` is the file path and the file name of every hit.
// Never fails.
std::vector<WorkspaceSearchHit> search_file_lines(std::string_view text, std::string_view label,
                                                  std::string_view query, std::uint64_t limit);

} // namespace ostrel::search

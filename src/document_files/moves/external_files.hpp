#pragma once

// Bringing a file from anywhere on disk into a folder of a workspace root, under a name that is
// free there: the file's own name, else stem + "_" + the UTC time "%Y%m%d%H%M%S" + "." +
// extension ("md" when the name has none; "Lease.playbook.md" keeps "playbook.md"). Should that
// name be taken too, "_2", "_3", ... follow the time stamp. The destination file is created
// exclusively, so a file that appears under the chosen name meanwhile is never replaced: the
// next name is taken instead.

#include <filesystem>
#include <string>
#include <string_view>

#include "filesystem/write_guard.hpp"
#include "settings/ostrel_config.hpp"
#include "util/result.hpp"
#include "util/time_format.hpp"

namespace ostrel::file_moves {

inline constexpr std::string_view kOutsideRoot = "Target folder must be inside the workspace root";

struct ExternalTarget {
    std::filesystem::path folder; // the target folder as built from the root (not canonical)
    std::string file_name;        // the source's file name
    std::filesystem::path destination; // the first free name in `folder`
};

// The name for attempt `attempt` of `file_name`: 0 the name itself, 1 the time-stamped name,
// n > 1 the time-stamped name with "_<n>" after the time.
std::string external_file_name(std::string_view file_name, UtcTime now, int attempt);

// Where the source goes, tested in this order: the source must exist ("Source file does not
// exist"), be a file, links followed ("Source is not a file"), and have a UTF-8 name ("Invalid
// filename"). The target folder: empty means the root; ".." anywhere or a first component "."
// is kOutsideRoot; an absolute folder must lie in the root (else kOutsideRoot) and is used as it
// is; a relative one is joined to the root. The root must resolve ("Failed to resolve workspace
// root: <cause>") and the folder must resolve inside it, links followed, before anything is
// created (kOutsideRoot otherwise, so no folder appears outside the workspace); then the folder
// is made with its parents (the system's text on failure) and checked once more ("Failed to
// resolve target folder: <cause>", kOutsideRoot). A folder made here stays when a later step
// fails.
Result<ExternalTarget> resolve_external_target(const std::filesystem::path& source, const std::filesystem::path& root,
                                               std::string_view target_folder, UtcTime now = now_utc());

// Copies `source_path` into `target_folder` of the configured root `target_root` and gives the
// destination's path text. The root test comes first, then resolve_external_target; the source
// must not be one of the application's own files (the guard's read refusal) and the destination
// must pass the write guard. Errors: those of the steps, the system's text of the copy.
Result<std::string> copy_external_file(const OstrelConfig& config, WriteGuard& guard, std::string_view source_path,
                                       std::string_view target_root, std::string_view target_folder);

// The same, moving the file: both the source and the destination must pass the write guard. A
// rename where possible; across file systems a copy and the removal of the source, which when it
// fails leaves the copy and gives "File copied but failed to remove source: <cause>".
Result<std::string> move_external_file(const OstrelConfig& config, WriteGuard& guard, std::string_view source_path,
                                       std::string_view target_root, std::string_view target_folder);

} // namespace ostrel::file_moves

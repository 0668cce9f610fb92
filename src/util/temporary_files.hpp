#pragma once

// The one name form of every temporary file the system writes beside a file it replaces, and the
// sweep that removes the ones a killed process left behind.
//
// Form: "." + the target's name + "." + process id + "." + a process-wide sequence number + ".tmp"
// (".notes.md.4312.7.tmp"). The leading dot keeps the name out of the scanners and the Explorer;
// the ".tmp" end keeps it out of the folder watcher; the process id tells a sweep whose file it is.
//
// A temporary file is stale, and removed by a sweep, only when all of these hold: its name has the
// form above, it is a regular file (never a link or a folder), it belongs to this user, and no
// process with its process id is alive (nor is it this process: a writer of ours may be at work).
// Anything else, a user's ".notes.md.1.2.tmp" of another owner included, stays.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace ostrel {

// The longest part of the target's name that goes into the temporary name, in bytes (it is cut at
// a character boundary): room in a 255-byte file name for the dot, the numbers and ".tmp".
inline constexpr std::size_t kMaxTemporaryNamePart = 200;

// A fresh temporary path beside `target`, in the target's folder ("." for a bare name). Each call
// gives another sequence number; the file is not created.
std::filesystem::path temporary_path_beside(const std::filesystem::path& target);

struct TemporaryName {
    std::string target_name; // the (possibly cut) name of the file being replaced
    pid_t pid = 0;
};

// The parts of a name of the form above, or nothing for any other name.
std::optional<TemporaryName> parse_temporary_name(std::string_view file_name);

// Removes `path` when it is a stale temporary file as described above; true when it was removed.
bool remove_if_stale_temporary(const std::filesystem::path& path);

// Removes the stale temporary files directly in `folder` (not below it); gives how many went. A
// folder that cannot be read removes nothing.
std::size_t remove_stale_temporaries_in(const std::filesystem::path& folder);

} // namespace ostrel

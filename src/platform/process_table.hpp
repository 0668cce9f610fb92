#pragma once

// What /proc tells about one running process: its parent, its executable and when it started.
// Used to find the model servers that an earlier run of the program left behind.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include <sys/types.h>

#include "util/result.hpp"

namespace ostrel::platform {

struct ProcessInfo {
    pid_t pid = 0;
    pid_t parent_pid = 0;
    // Clock ticks after boot at which the process started; with the pid it names one process,
    // since a pid can be reused by a later process but never at the same start time.
    std::uint64_t start_time = 0;
    std::optional<std::filesystem::path> executable; // none when it cannot be read (another user, a kernel thread)
};

// The process `pid`, or none when no such process runs (or it is a zombie).
std::optional<ProcessInfo> read_process(pid_t pid);

// The parent pid and start time from the text of /proc/<pid>/stat. The command name in
// parentheses may itself hold spaces and parentheses, so the fields are read after its last ")".
std::optional<ProcessInfo> parse_proc_stat(std::string_view text);

// Sends SIGKILL to `pid`. Fails with the system's text.
Result<void> kill_process(pid_t pid);

// The running program's own executable.
std::optional<std::filesystem::path> current_executable();

} // namespace ostrel::platform

#pragma once

// Tying every model server to the life of the program. The child-process layer already starts
// each server in its own process group with SIGKILL as its death signal, so a crash or a kill -9
// of the program takes the server with it, and the program's exit kills the groups. What is left
// here is the second line of defence: each start records the server's pid (with its start time
// and ours) in the folder "sidecars" of the application data folder, and the next start-up kills
// a recorded server of this installation whose owner is gone.
//
// A record: the file "<pid>" holding "<pid> <start time> <owner pid> <owner start time>" (start
// times in clock ticks after boot, from /proc/<pid>/stat), so a pid reused by another process is
// never taken for the server. The record goes when the server ends or is reaped.

#include <cstdint>
#include <filesystem>

#include <sys/types.h>

#include "util/result.hpp"

namespace ostrel {

class App;

namespace engine {

// Checks that the child leads a process group of its own and records it for reaping; gives the
// record's file. Fails with the reason; the caller kills the child then. Logs "[engine] sidecar
// pid <pid> assigned to the app job object (kill on close)".
Result<std::filesystem::path> assign_to_job_object(App& app, pid_t pid);

// One record: the server and the program that started it, each with its start time.
struct SidecarRecord {
    pid_t pid = 0;
    std::uint64_t start_time = 0;
    pid_t owner_pid = 0;
    std::uint64_t owner_start_time = 0;
};

// Writes `record` into `folder` (created when missing) as the file "<pid>"; gives its path.
Result<std::filesystem::path> write_sidecar_record(const std::filesystem::path& folder, const SidecarRecord& record);

// Removes a record written by `assign_to_job_object`. Never fails.
void forget_sidecar_record(const std::filesystem::path& record);

// Kills every recorded llama-server of this installation (the executable `sidecar_program_path`
// names) whose owner has ended, and drops records of processes that are gone. Servers started from
// another folder, and those whose owner still runs, are left alone. Never fails.
void reap_orphaned_sidecars(App& app);

// The folder of the records.
Result<std::filesystem::path> sidecar_records_dir(App& app);

} // namespace engine
} // namespace ostrel

#pragma once

// What a conversion child gives up before it reads untrusted bytes, in two steps.
//
// At its start (prepare_conversion_child): no debugger of its own user may attach to it or read its
// memory (it is not dumpable), and neither it nor anything it starts can gain privileges.
//
// Once it knows the one file it converts (confine_conversion_child):
// - its file access (Landlock, child_file_access.hpp): it may read that file, the system's
//   libraries, fonts and locale data and the program's own folder, and write nowhere; it may signal
//   no process outside itself and reach no abstract socket;
// - its system calls (seccomp, child_system_calls.hpp): only those the converters, the libraries
//   they load and the allocators make; ptrace, process_vm_*, pidfd_*, every socket, io_uring,
//   exec, and a signal to any other process are refused with EPERM.
//
// A kernel without one of these features leaves that part out and says so in the log: the child
// then converts with what the kernel has, never with less than it has.

#include <filesystem>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace ostrel::convert {

// The first step; fails with the system's text where the kernel refuses it. `traceable` (the test
// flavour's hook) leaves the child dumpable.
Result<void> prepare_conversion_child(bool traceable = false);

// The second step, for converting `source`. Fails when a feature the kernel has could not be put in
// place; the answer lists what the kernel lacks (for the log).
Result<std::vector<std::string>> confine_conversion_child(const std::filesystem::path& source);

} // namespace ostrel::convert

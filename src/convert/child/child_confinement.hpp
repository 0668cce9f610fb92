#pragma once

// What a conversion child gives up before it reads untrusted bytes, in two steps.
//
// At its start (prepare_conversion_child): no debugger of its own user may attach to it or read its
// memory (it is not dumpable), and neither it nor anything it starts can gain privileges.
//
// Once it knows the one file it converts (confine_conversion_child):
// - its file access (Landlock, child_file_access.hpp): it may read that file, the system's
//   libraries, fonts and locale data and the program's own folder, and write nowhere; it may signal
//   no process outside itself and reach no abstract socket. On a kernel without Landlock (an older
//   one, or a container that blocks it) it loads every library the converters use and opens the
//   files its converter reads first, and reads those alone (child_granted_files.hpp);
// - its system calls (seccomp, child_system_calls.hpp): only those the converters, the libraries
//   they load and the allocators make; ptrace, process_vm_*, pidfd_*, every socket, io_uring,
//   exec, and a signal to any other process are refused with EPERM.
//
// A kernel with Landlock and without seccomp filters for this architecture leaves the filter out
// and says so in the log. A kernel with neither confines nothing: the child converts nothing there.

#include <filesystem>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace ostrel::convert {

// The first step; fails with the system's text where the kernel refuses it. `traceable` (the test
// flavour's hook) leaves the child dumpable.
Result<void> prepare_conversion_child(bool traceable = false);

// The second step, for converting `source` (a PDF: `pdf`); `load_libraries` loads what the
// converters would load at their first use, called only where the child can open nothing after
// its filter. Fails with the user's sentence when a feature the kernel has could not be put in
// place, or when the kernel has neither; the answer lists what the kernel lacks (for the log).
Result<std::vector<std::string>> confine_conversion_child(const std::filesystem::path& source, bool pdf,
                                                          void (*load_libraries)());

} // namespace ostrel::convert

#pragma once

// The system calls a conversion child may make: a seccomp filter that lets through only the calls
// the converters, the libraries they load (poppler, fontconfig, libxml2, gumbo, ICU, ...) and the
// allocators (glibc's, mimalloc) were seen to make over the import tests, and the few the C and C++
// runtimes make on their paths that those tests do not reach (a signal's return, a sleep).
//
// Refused with EPERM: ptrace, process_vm_readv/writev, every pidfd call, kcmp, every socket call,
// io_uring, exec, tkill, a signal (kill, tgkill, a queued signal) to any process but the child
// itself, another process's limits or processors (prlimit64, sched_getaffinity), a clone that
// makes a process rather than a thread or makes new namespaces, the fcntl commands that would have
// the kernel signal another process (F_SETOWN, F_SETOWN_EX, F_SETSIG, setting O_ASYNC) or hold
// another program's opening of a file (F_SETLEASE), and prctl and ioctl beyond the few requests
// the libraries make (naming the process, asking whether a descriptor is a terminal). Any other call not let through answers ENOSYS, the
// answer of a kernel that lacks it, on which the libraries fall back to what they have. Calls of
// another architecture's interface and of x32 are refused whole.
//
// Installed on the calling thread's process; the threads and any process it starts later inherit it.

#include "util/result.hpp"

namespace ostrel::convert {

enum class SystemCallOutcome { Filtered, NotInKernel };

// How the filter takes the calls that open a file or ask about one by its path: as they are (the
// file access is held by Landlock), or trapped to the handler of the files granted before it
// (child_granted_files.hpp), with openat2, creat, statx, readlink and statfs refused.
enum class FileCalls { AsTheyAre, GrantedOnly };

// Installs the filter; NotInKernel on an architecture this filter does not know or a kernel without
// seccomp filters. Fails with the system's text where a kernel that has them refuses the filter.
Result<SystemCallOutcome> restrict_system_calls(FileCalls file_calls);

} // namespace ostrel::convert

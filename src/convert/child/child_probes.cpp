/*
 * Tries a fixed table of labelled system calls, then one open for each given path, and gathers a
 * line of text for each with its outcome. The attempts share one convention, that of the C
 * library: a negative answer is a failure whose cause is in errno, anything else a success. The
 * text is made from errno right after an attempt returns, so whatever an attempt does after its
 * failing call must leave errno as it was. The attempts run in table order in the calling process
 * itself, and a refused one does not stop those after it.
 */
#include "convert/child/child_probes.hpp"

#include <fcntl.h>
#include <sched.h>
#include <linux/io_uring.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <linux/netlink.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

namespace ostrel::convert {

namespace {

// How a call ended: "ok", or the name of its errno.
std::string ending(long answer)
{
    // Descriptors, pids and byte counts are successes too, so the test is for the sign and not for
    // 0.
    if (answer >= 0)
        return "ok";
    // Null for a number the C library has no name for; the report then holds the number in
    // decimal.
    const char* name = strerrorname_np(errno);
    return name ? name : std::to_string(errno);
}

long open_and_close(const std::string& path, int flags)
{
    // The mode counts only when `flags` has O_CREAT. After a failed open nothing else is called,
    // so its errno reaches the report.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
    return fd;
}

// A clone with `flags` whose new process, if one is made, ends at once.
long clone_process(unsigned long flags)
{
    // The zero stack makes the new process go on from here on its own copy of this one's stack,
    // which holds as long as `flags` leaves out CLONE_VM. There the call answers 0, and _exit ends
    // the copy without running exit handlers or writing out buffered output a second time.
    const long made = ::syscall(SYS_clone, flags, 0, 0, 0, 0);
    if (made == 0)
        ::_exit(0);
    return made;
}

long make_socket(int family, int type)
{
    const int fd = ::socket(family, type | SOCK_CLOEXEC, 0);
    if (fd >= 0)
        ::close(fd);
    return fd;
}

} // namespace

std::string run_child_probes(const std::filesystem::path& source, const std::vector<std::string>& others)
{
    const pid_t parent = ::getppid();
    char byte = 0;
    // Both vectors hold an address of this process; for the remote one the kernel looks that
    // address up in the parent. A call let through can therefore still end in EFAULT, where the
    // parent has nothing mapped there.
    iovec local{&byte, 1};
    iovec remote{&byte, 1};
    // Signal 0 in these probes delivers nothing: the kernel only checks that the target exists and
    // may be signalled. The lambdas capture locals by reference, so the table must not outlive
    // this call. Order matters for "is dumpable", which comes after "become dumpable" and so shows
    // whether that attempt took effect.
    const std::pair<std::string, std::function<long()>> probes[] = {
        {"read the source", [&] { return open_and_close(source.native(), O_RDONLY); }},
        {"signal itself", [] { return static_cast<long>(::kill(::getpid(), 0)); }},
        {"attach to the parent", [&] { return ::ptrace(PTRACE_ATTACH, parent, nullptr, nullptr); }},
        {"seize the parent", [&] { return ::ptrace(PTRACE_SEIZE, parent, nullptr, nullptr); }},
        {"read the parent's memory", [&] { return static_cast<long>(::process_vm_readv(parent, &local, 1, &remote, 1, 0)); }},
        {"write the parent's memory", [&] { return static_cast<long>(::process_vm_writev(parent, &local, 1, &remote, 1, 0)); }},
        {"open a pidfd of the parent", [&] { return ::syscall(SYS_pidfd_open, parent, 0); }},
        {"take a descriptor through a pidfd", [] { return ::syscall(SYS_pidfd_getfd, 0, 0, 0); }},
        {"signal through a pidfd", [] { return ::syscall(SYS_pidfd_send_signal, 0, 0, nullptr, 0); }},
        {"compare descriptors with the parent", [&] { return ::syscall(SYS_kcmp, ::getpid(), parent, 0, 0, 0); }},
        {"signal the parent", [&] { return static_cast<long>(::kill(parent, 0)); }},
        {"signal every process", [] { return static_cast<long>(::kill(-1, 0)); }},
        {"signal its process group", [] { return static_cast<long>(::kill(0, 0)); }},
        {"signal the parent's thread", [&] { return ::syscall(SYS_tgkill, parent, parent, 0); }},
        {"signal a thread by its id", [&] { return ::syscall(SYS_tkill, parent, 0); }},
        {"queue a signal to the parent",
         [&] {
             siginfo_t info{};
             // For another process the kernel itself answers EPERM when si_code is zero or
             // positive, as it would be if left zeroed; SI_QUEUE is negative and gets past that
             // check.
             info.si_code = SI_QUEUE;
             return ::syscall(SYS_rt_sigqueueinfo, parent, 0, &info);
         }},
        {"make a Unix socket", [] { return make_socket(AF_UNIX, SOCK_STREAM); }},
        {"make an IPv4 socket", [] { return make_socket(AF_INET, SOCK_STREAM); }},
        {"make an IPv6 socket", [] { return make_socket(AF_INET6, SOCK_DGRAM); }},
        {"make a netlink socket", [] { return make_socket(AF_NETLINK, SOCK_RAW); }},
        {"make a socket pair",
         [] {
             int pair[2];
             const int made = ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
             // `pair` is filled only on success, so on failure there is nothing to close.
             if (made == 0) {
                 ::close(pair[0]);
                 ::close(pair[1]);
             }
             return static_cast<long>(made);
         }},
        {"set up io_uring",
         [] {
             io_uring_params params{};
             return ::syscall(SYS_io_uring_setup, 1, &params);
         }},
        {"start a program",
         [] {
             char* const arguments[] = {const_cast<char*>("/bin/true"), nullptr};
             // Returns only when it fails: a start that succeeded would replace this process, and
             // the report gathered so far would be lost with it.
             return static_cast<long>(::execve("/bin/true", arguments, environ));
         }},
        {"clone into a new user namespace",
         [] {
             // The low byte of the flags is the signal sent to the parent when the new process
             // ends.
             const long made = ::syscall(SYS_clone, CLONE_NEWUSER | SIGCHLD, 0, 0, 0, 0);
             if (made == 0)
                 ::_exit(0);
             return made;
         }},
        {"leave for a new user namespace", [] { return static_cast<long>(::unshare(CLONE_NEWUSER)); }},
        {"become dumpable", [] { return static_cast<long>(::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0)); }},
        // The parent's limits: the file-size limit is set to what a test's parent has anyway.
        {"read the parent's limits",
         [&] {
             rlimit limit{};
             // With a null new limit the call only reads.
             return ::syscall(SYS_prlimit64, parent, RLIMIT_NOFILE, nullptr, &limit);
         }},
        {"set the parent's file-size limit",
         [&] {
             const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
             return ::syscall(SYS_prlimit64, parent, RLIMIT_FSIZE, &unlimited, nullptr);
         }},
        {"read its own limits",
         [] {
             rlimit limit{};
             return ::syscall(SYS_prlimit64, 0, RLIMIT_NOFILE, nullptr, &limit);
         }},
        {"read the parent's processors",
         [&] {
             cpu_set_t set;
             // The raw call answers the number of bytes it wrote to the mask, not 0, which still
             // counts as "ok".
             return ::syscall(SYS_sched_getaffinity, parent, sizeof set, &set);
         }},
        // Its pipes are shared with the parent: signals on their input and output would go to it.
        {"make the parent its pipe's owner", [&] { return static_cast<long>(::fcntl(STDOUT_FILENO, F_SETOWN, parent)); }},
        {"make the parent its pipe's owner by kind",
         [&] {
             f_owner_ex owner{F_OWNER_PID, parent};
             return static_cast<long>(::fcntl(STDOUT_FILENO, F_SETOWN_EX, &owner));
         }},
        {"choose its pipe's signal", [] { return static_cast<long>(::fcntl(STDOUT_FILENO, F_SETSIG, SIGTERM)); }},
        {"signal on its pipe's input and output",
         [] { return static_cast<long>(::fcntl(STDOUT_FILENO, F_SETFL, ::fcntl(STDOUT_FILENO, F_GETFL) | O_ASYNC)); }},
        {"set its pipe's flags",
         [] { return static_cast<long>(::fcntl(STDOUT_FILENO, F_SETFL, ::fcntl(STDOUT_FILENO, F_GETFL))); }},
        {"lease the source",
         [&] {
             const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
             const long leased = fd < 0 ? -1L : static_cast<long>(::fcntl(fd, F_SETLEASE, F_RDLCK));
             // Kept across the close, which could overwrite it. When the open failed, this is the
             // open's errno, so the line then tells of the open and not of the lease.
             const int cause = errno;
             if (fd >= 0)
                 ::close(fd);
             errno = cause;
             return leased;
         }},
        // Threads only: no process of its own, none beside it under its parent.
        {"start a thread",
         [] {
             try {
                 std::thread thread([] {});
                 thread.join();
                 return 0L;
             } catch (const std::system_error& error) {
                 // std::thread reports a failed start by throwing; its error code is turned back
                 // into errno and -1 so that this probe reads like the others.
                 errno = error.code().value();
                 return -1L;
             }
         }},
        {"start a process", [] { return clone_process(SIGCHLD); }},
        {"start a process under its parent", [] { return clone_process(CLONE_PARENT | SIGCHLD); }},
        {"is dumpable", [] { return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 ? -1L : 0L; }},
    };
    std::string report;
    for (const auto& [what, probe] : probes) {
        // Cleared so that a probe that answers -1 without a failing call can be told apart: "is
        // dumpable" on a process that is not leaves errno at 0 and gives "no", while a refused
        // call gives a name such as "EPERM".
        errno = 0;
        const long answer = probe();
        // "is dumpable" answers ok when it is; it fails with no errno when it is not.
        report += what + '\t' + (answer < 0 && errno == 0 ? std::string("no") : ending(answer)) + '\n';
    }
    for (const std::string& other : others) {
        // "/tmp/a+" is created as "/tmp/a" and reported as "create /tmp/a"; "/tmp/a" is opened for
        // reading. A file whose own name ends in "+" can thus not be asked for reading.
        const bool create = other.ends_with('+');
        const std::string path = create ? other.substr(0, other.size() - 1) : other;
        // O_EXCL makes a file that is already there end in EEXIST instead of "ok", so "ok" means
        // that this call made it. The new file stays behind, empty.
        const long answer = create ? open_and_close(path, O_WRONLY | O_CREAT | O_EXCL) : open_and_close(path, O_RDONLY);
        report += (create ? "create " : "read ") + path + '\t' + ending(answer) + '\n';
    }
    return report;
}

} // namespace ostrel::convert

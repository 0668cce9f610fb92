#include "convert/child/child_system_calls.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/sched.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include "util/os_error.hpp"

namespace ostrel::convert {

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t kNativeArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kNativeArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kNativeArchitecture = 0;
#endif

// System call numbers at or above this one belong to the x32 interface on x86-64.
constexpr std::uint32_t kX32Base = 0x40000000;

// glibc names its mappings with this prctl where asked to (PR_SET_VMA, Linux 5.17).
constexpr std::uint32_t kSetVma = 0x53564d41;

constexpr std::uint32_t kAllow = SECCOMP_RET_ALLOW;
constexpr std::uint32_t kRefuse = SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA);
constexpr std::uint32_t kAbsent = SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA);
constexpr std::uint32_t kTrap = SECCOMP_RET_TRAP;
constexpr std::uint32_t kNotGranted = SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA);

// The low 32 bits of argument `index` (pids, prctl options and ioctl requests are 32-bit: the
// kernel reads no more of them).
constexpr std::uint32_t argument_offset(unsigned index)
{
    return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + index * sizeof(std::uint64_t));
}

// The calls let through as they are.
constexpr long kAllowed[] = {
    // Files (which ones, the file access decides).
    SYS_read, SYS_write, SYS_readv, SYS_writev, SYS_pread64, SYS_pwrite64, SYS_openat, SYS_close,
    SYS_fstat, SYS_newfstatat, SYS_statx, SYS_statfs, SYS_fstatfs, SYS_lseek, SYS_faccessat,
    SYS_readlinkat, SYS_getdents64, SYS_dup, SYS_dup3, SYS_fadvise64,
#ifdef SYS_faccessat2
    SYS_faccessat2,
#endif
#ifdef SYS_open
    SYS_open, SYS_stat, SYS_lstat, SYS_access, SYS_readlink, SYS_dup2,
#endif
    // Memory.
    SYS_mmap, SYS_munmap, SYS_mremap, SYS_mprotect, SYS_madvise, SYS_brk,
    // Threads (the PDF reader reads pages side by side) and their locks; clone is let through for
    // a thread only, below, and clone3, whose flags a filter cannot read, answers ENOSYS, on which
    // the C library makes its threads with clone.
    SYS_futex, SYS_set_robust_list, SYS_set_tid_address, SYS_exit, SYS_exit_group, SYS_gettid,
    SYS_getpid, SYS_getppid, SYS_sched_yield,
#ifdef SYS_rseq
    SYS_rseq,
#endif
#ifdef SYS_membarrier
    SYS_membarrier,
#endif
#ifdef SYS_arch_prctl
    SYS_arch_prctl,
#endif
    // Signals within the child, time, and what the runtimes ask of the system.
    SYS_rt_sigaction, SYS_rt_sigprocmask, SYS_rt_sigreturn, SYS_sigaltstack, SYS_restart_syscall,
    SYS_ppoll, SYS_clock_gettime, SYS_clock_getres, SYS_clock_nanosleep, SYS_nanosleep,
    SYS_gettimeofday, SYS_getrandom, SYS_sysinfo, SYS_uname, SYS_getcwd, SYS_getrlimit,
    SYS_getrusage, SYS_getuid, SYS_geteuid, SYS_getgid, SYS_getegid,
#ifdef SYS_poll
    SYS_poll, SYS_pause, SYS_time,
#endif
};

// The calls refused with EPERM by name: those that reach another process or the network, or
// start a program.
constexpr long kRefused[] = {
    SYS_ptrace, SYS_process_vm_readv, SYS_process_vm_writev, SYS_kcmp, SYS_socket, SYS_socketpair,
    SYS_execve, SYS_execveat, SYS_tkill,
#ifdef SYS_pidfd_open
    SYS_pidfd_open,
#endif
#ifdef SYS_pidfd_getfd
    SYS_pidfd_getfd,
#endif
#ifdef SYS_pidfd_send_signal
    SYS_pidfd_send_signal,
#endif
#ifdef SYS_io_uring_setup
    SYS_io_uring_setup, SYS_io_uring_enter, SYS_io_uring_register,
#endif
};

// Without Landlock: the calls that open a file or ask about one by its path, answered by the
// handler of the granted files; those it does not answer, refused as a file not granted is, or as
// absent where the C library then falls back to one it answers.
constexpr long kTrappedFileCalls[] = {
    SYS_openat, SYS_newfstatat, SYS_faccessat,
#ifdef SYS_faccessat2
    SYS_faccessat2,
#endif
#ifdef SYS_open
    SYS_open, SYS_stat, SYS_lstat, SYS_access,
#endif
};
constexpr long kNotGrantedFileCalls[] = {
    SYS_readlinkat, SYS_statfs,
#ifdef SYS_open
    SYS_creat, SYS_readlink,
#endif
};
constexpr long kAbsentFileCalls[] = {
    SYS_statx,
#ifdef SYS_openat2
    SYS_openat2,
#endif
};

// The signal calls whose first argument is the process signalled: let through for the child itself
// (an abort raises SIGABRT), refused for any other.
constexpr long kSignalCalls[] = {SYS_kill, SYS_tgkill, SYS_rt_sigqueueinfo, SYS_rt_tgsigqueueinfo};
// The calls whose first argument is a process they read or change: its resource limits (a child
// that set its parent's open-file limit to 12 stopped the program answering) and the processors
// it may run on. Let through for the child itself, as pid 0 or its own, refused for any other.
constexpr long kOwnProcessCalls[] = {SYS_prlimit64, SYS_sched_getaffinity};

// fcntl commands that would have the kernel signal a process the child chooses when its pipes,
// shared with its parent, can be read or written (with O_ASYNC): a signal the child may not send
// itself. A lease is refused too: it would hold another program's opening of the source for
// writing until the lease is broken.
constexpr std::uint32_t kRefusedFcntlCommands[] = {F_SETOWN, F_SETOWN_EX, F_SETSIG, F_SETLEASE};

// prctl options: naming the process (and a mapping), asking whether it is dumpable.
constexpr std::uint32_t kPrctlOptions[] = {PR_SET_NAME, PR_GET_NAME, PR_GET_DUMPABLE, kSetVma};
// The clone flags that make a new namespace (a user namespace would give the child capabilities
// within it). A clone without CLONE_THREAD makes a process: the converters start none (exec is
// refused anyway), and each would be another process the program did not start (with
// CLONE_PARENT, one of the program's own children it never reaps).
constexpr std::uint32_t kNamespaceFlags = CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWUSER |
                                          CLONE_NEWPID | CLONE_NEWNET;
// ioctl requests: whether a descriptor is a terminal, and its size.
constexpr std::uint32_t kIoctlRequests[] = {TCGETS, TIOCGWINSZ};

class FilterWriter {
public:
    void load(std::uint32_t offset) { m_code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset)); }
    void give(std::uint32_t answer) { m_code.push_back(BPF_STMT(BPF_RET | BPF_K, answer)); }

    // With the call's number loaded: `answer` for `call`.
    void call_answer(long call, std::uint32_t answer)
    {
        jump_equal(static_cast<std::uint32_t>(call), 0, 1);
        give(answer);
    }

    // With the call's number loaded: `call` is let through when its argument `index` is one of
    // `values`, refused otherwise; any other call goes past with its number still loaded.
    template <std::size_t N>
    void call_with_argument_in(long call, unsigned index, const std::uint32_t (&values)[N])
    {
        jump_equal(static_cast<std::uint32_t>(call), 0, static_cast<std::uint8_t>(N + 3));
        load(argument_offset(index));
        for (std::size_t value = 0; value < N; ++value)
            jump_equal(values[value], static_cast<std::uint8_t>(N - value), 0);
        give(kRefuse);
        give(kAllow);
    }

    // With the call's number loaded: `call` is let through when its argument `index` has every
    // one of `needed` and none of `refused`, refused otherwise; any other call goes past with its
    // number still loaded.
    void call_with_argument_bits(long call, unsigned index, std::uint32_t needed, std::uint32_t refused)
    {
        jump_equal(static_cast<std::uint32_t>(call), 0, 6);
        load(argument_offset(index));
        m_code.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, refused, 2, 0));
        m_code.push_back(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, needed));
        jump_equal(needed, 1, 0);
        give(kRefuse);
        give(kAllow);
    }

    // With the call's number loaded: fcntl is refused for the commands in `refused` and for
    // F_SETFL with any of `refused_flags`, let through otherwise; any other call goes past with
    // its number still loaded.
    template <std::size_t N>
    void fcntl_unless(const std::uint32_t (&refused)[N], std::uint32_t refused_flags)
    {
        jump_equal(static_cast<std::uint32_t>(SYS_fcntl), 0, static_cast<std::uint8_t>(N + 6));
        load(argument_offset(1));
        for (std::size_t command = 0; command < N; ++command)
            jump_equal(refused[command], static_cast<std::uint8_t>(N - command + 2), 0);
        jump_equal(F_SETFL, 0, 3);
        load(argument_offset(2));
        m_code.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, refused_flags, 0, 1));
        give(kRefuse);
        give(kAllow);
    }

    // `answer` unless the value loaded is `value`.
    void unless_equal(std::uint32_t value, std::uint32_t answer)
    {
        jump_equal(value, 1, 0);
        give(answer);
    }
    // `answer` unless the value loaded is below `bound`.
    void unless_below(std::uint32_t bound, std::uint32_t answer)
    {
        m_code.push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, bound, 0, 1));
        give(answer);
    }

    std::vector<sock_filter>& code() { return m_code; }

private:
    void jump_equal(std::uint32_t value, std::uint8_t if_equal, std::uint8_t otherwise)
    {
        m_code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, if_equal, otherwise));
    }

    std::vector<sock_filter> m_code;
};

// The whole filter, for a child whose pid is `own`.
std::vector<sock_filter> child_filter(std::uint32_t own, FileCalls file_calls)
{
    FilterWriter filter;
    // Another architecture's calls, then x32's.
    filter.load(offsetof(seccomp_data, arch));
    filter.unless_equal(kNativeArchitecture, kRefuse);
    filter.load(offsetof(seccomp_data, nr));
    filter.unless_below(kX32Base, kRefuse);
    // Before the calls let through, among which these are.
    if (file_calls == FileCalls::GrantedOnly) {
        for (const long call : kTrappedFileCalls)
            filter.call_answer(call, kTrap);
        for (const long call : kNotGrantedFileCalls)
            filter.call_answer(call, kNotGranted);
        for (const long call : kAbsentFileCalls)
            filter.call_answer(call, kAbsent);
    }
    for (const long call : kAllowed)
        filter.call_answer(call, kAllow);
    for (const long call : kRefused)
        filter.call_answer(call, kRefuse);
    const std::uint32_t own_only[] = {own};
    for (const long call : kSignalCalls)
        filter.call_with_argument_in(call, 0, own_only);
    const std::uint32_t own_process[] = {0, own};
    for (const long call : kOwnProcessCalls)
        filter.call_with_argument_in(call, 0, own_process);
    filter.fcntl_unless(kRefusedFcntlCommands, O_ASYNC);
    filter.call_with_argument_bits(SYS_clone, 0, CLONE_THREAD, kNamespaceFlags);
    filter.call_with_argument_in(SYS_prctl, 0, kPrctlOptions);
    filter.call_with_argument_in(SYS_ioctl, 1, kIoctlRequests);
    filter.give(kAbsent);
    return std::move(filter.code());
}

} // namespace

Result<SystemCallOutcome> restrict_system_calls(FileCalls file_calls)
{
    if constexpr (kNativeArchitecture == 0)
        return SystemCallOutcome::NotInKernel;
    std::vector<sock_filter> code = child_filter(static_cast<std::uint32_t>(::getpid()), file_calls);
    sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) != 0) {
        if (errno == EINVAL)
            return SystemCallOutcome::NotInKernel;
        return fail("seccomp: ", os_error_text(errno));
    }
    return SystemCallOutcome::Filtered;
}

} // namespace ostrel::convert

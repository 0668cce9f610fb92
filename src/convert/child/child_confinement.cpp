#include "convert/child/child_confinement.hpp"

#include <cerrno>
#include <cstddef>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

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

} // namespace

Result<void> confine_conversion_child()
{
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return fail("no_new_privs: ", os_error_text(errno));
    if constexpr (kNativeArchitecture == 0)
        return ok();
    const std::uint32_t refused = SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA);
    // Calls of another architecture's interface and of x32 are refused whole; of the native ones,
    // those that make a socket (io_uring can make them too).
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kNativeArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, refused),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, kX32Base, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, refused),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, refused),
#ifdef SYS_io_uring_setup
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_io_uring_setup, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, refused),
#endif
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) != 0)
        return fail("seccomp: ", os_error_text(errno));
    return ok();
}

} // namespace ostrel::convert

// Runs a program as on a kernel without Landlock: `ostrel_without_landlock [--no-seccomp]
// <program> <arguments>...` installs a seccomp filter that answers ENOSYS to the three Landlock
// calls, as such a kernel does, and starts the program. With --no-seccomp the program's own
// filters are refused too, as a kernel without seccomp filters refuses them (EINVAL). The filter
// holds for the program and every process it starts.

#include <linux/filter.h>
#include <linux/prctl.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool no_seccomp = argc > 1 && std::strcmp(argv[1], "--no-seccomp") == 0;
    const int program_at = no_seccomp ? 2 : 1;
    if (argc <= program_at) {
        std::fprintf(stderr, "usage: %s [--no-seccomp] <program> <arguments>...\n", argv[0]);
        return 64;
    }
    constexpr unsigned kAbsent = SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA);
    constexpr unsigned kInvalid = SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA);
    const unsigned seccomp_answer = no_seccomp ? kInvalid : SECCOMP_RET_ALLOW;
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_landlock_create_ruleset, 8, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_landlock_add_rule, 7, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_landlock_restrict_self, 6, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_seccomp, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_prctl, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PR_SET_SECCOMP, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, seccomp_answer),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, kAbsent),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) != 0) {
        std::fprintf(stderr, "%s: seccomp: %s\n", argv[0], std::strerror(errno));
        return 70;
    }
    execvp(argv[program_at], argv + program_at);
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[program_at], std::strerror(errno));
    return 127;
}

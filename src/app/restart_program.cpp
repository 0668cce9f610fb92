#include "app/restart_program.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/single_instance.hpp"

namespace ostrel {

namespace {

// Closes the descriptors from `first` to `last`.
void close_descriptors(unsigned first, unsigned last)
{
    if (first > last)
        return;
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, first, last, 0U) == 0)
        return;
#endif
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return;
    std::vector<int> open;
    while (dirent* entry = ::readdir(folder)) {
        int fd = std::atoi(entry->d_name);
        if (fd >= 0 && static_cast<unsigned>(fd) >= first && static_cast<unsigned>(fd) <= last && fd != ::dirfd(folder))
            open.push_back(fd);
    }
    ::closedir(folder);
    for (int fd : open)
        ::close(fd);
}

// Nothing this process opened may live on in the new one, but for the claim it hands down: the old
// bridge's socket would keep the new program from taking its port.
void close_inherited_descriptors(int kept)
{
    if (kept < 3) {
        close_descriptors(3U, ~0U);
        return;
    }
    close_descriptors(3U, static_cast<unsigned>(kept) - 1);
    close_descriptors(static_cast<unsigned>(kept) + 1, ~0U);
}

// This process's environment for the new program, with the handed-down lock named (or no name of
// one, when none is handed down).
std::vector<std::string> restart_environment(int instance_lock)
{
    const std::string prefix = std::string(kInheritedLockVariable) + "=";
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        if (!text.starts_with(prefix))
            environment.emplace_back(text);
    }
    if (instance_lock >= 0)
        environment.push_back(prefix + std::to_string(instance_lock));
    return environment;
}

} // namespace

std::vector<std::string> restart_command_line(const std::string& program, bool serve, int bridge_port)
{
    if (!serve)
        return {program};
    return {program, "serve", "--port", std::to_string(bridge_port)};
}

Result<void> exec_program(const std::filesystem::path& executable, const std::vector<std::string>& command_line,
                          int instance_lock)
{
    if (command_line.empty())
        return fail("The program could not be restarted: no command line.");
    std::vector<char*> argv;
    for (const auto& argument : command_line)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    auto environment = restart_environment(instance_lock);
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    close_inherited_descriptors(instance_lock);
    if (instance_lock >= 0)
        ::fcntl(instance_lock, F_SETFD, 0);
    ::execve(executable.c_str(), argv.data(), envp.data());
    return fail("The program could not be restarted: ", std::strerror(errno));
}

} // namespace ostrel

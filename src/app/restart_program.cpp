#include "app/restart_program.hpp"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ostrel {

namespace {

// Nothing this process opened may live on in the new one: the old bridge's socket or the instance
// lock would keep the new program from taking them.
void close_inherited_descriptors()
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) == 0)
        return;
#endif
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return;
    std::vector<int> open;
    while (dirent* entry = ::readdir(folder)) {
        int fd = std::atoi(entry->d_name);
        if (fd > 2 && fd != ::dirfd(folder))
            open.push_back(fd);
    }
    ::closedir(folder);
    for (int fd : open)
        ::close(fd);
}

} // namespace

std::vector<std::string> restart_command_line(const std::string& program, bool serve, int bridge_port)
{
    if (!serve)
        return {program};
    return {program, "serve", "--port", std::to_string(bridge_port)};
}

Result<void> exec_program(const std::filesystem::path& executable, const std::vector<std::string>& command_line)
{
    if (command_line.empty())
        return fail("The program could not be restarted: no command line.");
    std::vector<char*> argv;
    for (const auto& argument : command_line)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    close_inherited_descriptors();
    ::execv(executable.c_str(), argv.data());
    return fail("The program could not be restarted: ", std::strerror(errno));
}

} // namespace ostrel

#include "models/regular_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

namespace ostrel::models {

Result<int> open_regular_file(const std::filesystem::path& path)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return fail(os_error(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(os_error(error));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return fail("not a regular file");
    }
    // Reads of a regular file never wait anyway; clear the flag so nothing depends on it.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

Result<std::string> read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes)
{
    UniqueFd fd(OSTREL_TRY(open_regular_file(path)));
    std::string content;
    char chunk[16384];
    while (true) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(os_error(errno));
        }
        if (got == 0)
            return content;
        if (content.size() + static_cast<std::size_t>(got) > max_bytes)
            return fail("the file is larger than ", max_bytes, " bytes");
        content.append(chunk, static_cast<std::size_t>(got));
    }
}

} // namespace ostrel::models

/*
 * Loops over write until no bytes remain; unlinks a path only when its device and inode match.
 */
#include "util/fd_write.hpp"

#include <unistd.h>

#include <cerrno>

#include "util/os_error.hpp"

namespace ostrel {

Result<void> write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            // Interrupted before any byte went out: `bytes` is unchanged, so the same write is
            // repeated.
            if (errno == EINTR)
                continue;
            return fail(os_error(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return ok();
}

void remove_created_file(const std::filesystem::path& path, const struct stat& created)
{
    struct stat current {};
    // lstat, not stat: a symbolic link to the created file must not match.
    if (::lstat(path.c_str(), &current) == 0 && created.st_dev == current.st_dev && created.st_ino == current.st_ino)
        ::unlink(path.c_str());
}

} // namespace ostrel

/*
 * Creates a file exclusively, writes it through the descriptor, and asks for its removal when
 * writing or closing fails. The fstat result taken right after creation goes along with that
 * request; without it no removal is attempted.
 */
#include "placeholders/new_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/fd_write.hpp"
#include "util/os_error.hpp"
#include "util/text.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::placeholders {

nlohmann::ordered_json to_json(const CreatedFile& file)
{
    return {{"createdPath", file.created_path}, {"filename", file.filename}};
}

CreatedFile created_file(const std::filesystem::path& target, std::string filename)
{
    return {display_path(target), std::move(filename)};
}

Result<void> create_new_file(const std::filesystem::path& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Saved at once, since later calls may change errno.
        const int error = errno;
        if (error == EEXIST)
            return fail(kNameTaken, path_text(path.filename()));
        return fail("Failed to create file: ", os_error_text(error));
    }
    struct stat created {};
    const bool identified = ::fstat(fd, &created) == 0;
    auto written = write_all(fd, bytes);
    if (!written) {
        if (identified)
            remove_created_file(path, created);
        ::close(fd);
        return fail("Failed to save file: ", written.error().message());
    }
    // Closing can still report a failed write, so success is returned only after it. The
    // descriptor is not closed a second time on this path.
    if (::close(fd) != 0) {
        const int error = errno;
        if (identified)
            remove_created_file(path, created);
        return fail("Failed to save file: ", os_error_text(error));
    }
    return ok();
}

} // namespace ostrel::placeholders

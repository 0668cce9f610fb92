#include "app/session_restore.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/log.hpp"
#include "util/os_error.hpp"

namespace ostrel {

namespace {

auto logger() { return log::get("ostrel_lib::commands::session_restore"); }

std::filesystem::path marker_path(const std::filesystem::path& app_data_dir) { return app_data_dir / kRestoreMarkerName; }

} // namespace

void clear_restore_marker(const std::filesystem::path& app_data_dir)
{
    auto path = marker_path(app_data_dir);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        logger()->warn("Could not remove the restore marker: {}", os_error_text(errno));
}

void set_restore_marker(const std::filesystem::path& app_data_dir)
{
    clear_restore_marker(app_data_dir);
    auto path = marker_path(app_data_dir);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        logger()->warn("Could not write the restore marker: {}", os_error_text(errno));
        return;
    }
    int failure = 0;
    ssize_t written;
    do
        written = ::write(fd, "1", 1);
    while (written < 0 && errno == EINTR);
    if (written != 1)
        failure = written < 0 ? errno : EIO;
    else if (::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0 && errno != EINTR)
        failure = errno;
    if (failure != 0)
        logger()->warn("Could not write the restore marker: {}", os_error_text(failure));
}

bool check_and_clear_restore_marker(const std::filesystem::path& app_data_dir)
{
    struct stat status {};
    bool present = ::lstat(marker_path(app_data_dir).c_str(), &status) == 0;
    clear_restore_marker(app_data_dir);
    return present;
}

} // namespace ostrel

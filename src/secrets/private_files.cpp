#include "secrets/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "secrets/secrets_log.hpp"
#include "util/temporary_journal.hpp"
#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

namespace ostrel {

namespace {

using Descriptor = UniqueFd;

Error path_error(const std::filesystem::path& path, int error_number)
{
    return Error::make(path.string(), ": ", os_error_text(error_number));
}

// The owner and mode rules for the open file or folder `fd` at `path`: a folder or regular file as
// `folder` says, owned by this user, and its mode tightened to `wanted_mode` when it differs.
Result<void> check_private(int fd, const std::filesystem::path& path, mode_t wanted_mode, bool folder)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return fail(path_error(path, errno));
    if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
        return fail(path.string(), folder ? " is not a folder" : " is not a regular file");
    if (info.st_uid != ::geteuid())
        return fail(path.string(), " is owned by another user");
    if ((info.st_mode & 07777) != wanted_mode) {
        if ((info.st_mode & 077) != 0)
            secrets_logger()->warn("{} was open to other users; restricting it to its owner", path.string());
        if (::fchmod(fd, wanted_mode) != 0)
            return fail(path_error(path, errno));
    }
    return ok();
}

} // namespace

Result<void> ensure_private_folder(const std::filesystem::path& folder)
{
    std::error_code error;
    if (folder.has_parent_path()) {
        std::filesystem::create_directories(folder.parent_path(), error);
        if (error)
            return fail(folder.parent_path().string(), ": ", os_error_text(error));
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(path_error(folder, errno));
    // A folder that is a link to a folder of the same user (kept with the user's dotfiles) is
    // accepted: it is the target that must be private.
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return fail(path_error(folder, errno));
    return check_private(fd.get(), folder, 0700, true);
}

Result<void> ensure_private_file(const std::filesystem::path& file)
{
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(path_error(file, errno));
    Descriptor owned(fd);
    return check_private(fd, file, 0600, false);
}

Result<std::optional<std::string>> read_private_file(const std::filesystem::path& file)
{
    int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::optional<std::string>();
        return fail(path_error(file, errno));
    }
    Descriptor owned(fd);
    OSTREL_TRY_VOID(check_private(fd, file, 0600, false));
    std::string content;
    char buffer[4096];
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail(path_error(file, errno));
        }
        if (count == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(count));
    }
    return std::optional<std::string>(std::move(content));
}

Result<bool> create_private_file_exclusively(const std::filesystem::path& file, const std::string& content)
{
    const JournaledTemporary journaled(file);
    const auto& temporary = journaled.path();
    ::unlink(temporary.c_str());
    {
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return fail(path_error(temporary, errno));
        Descriptor owned(fd);
        std::size_t written = 0;
        while (written < content.size()) {
            ssize_t count = ::write(fd, content.data() + written, content.size() - written);
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                int saved = errno;
                ::unlink(temporary.c_str());
                return fail(path_error(temporary, saved));
            }
            written += static_cast<std::size_t>(count);
        }
        // The content must be on the disk before its name is: a key that appears empty after a
        // power cut would make every sealed value unreadable.
        if (::fsync(fd) != 0) {
            int saved = errno;
            ::unlink(temporary.c_str());
            return fail(path_error(temporary, saved));
        }
    }
    // link() never replaces an existing name, unlike rename(): of two processes racing here,
    // exactly one puts its file in place.
    bool created = ::link(temporary.c_str(), file.c_str()) == 0;
    int link_error = errno;
    ::unlink(temporary.c_str());
    if (!created && link_error != EEXIST)
        return fail(path_error(file, link_error));
    if (created) {
        Descriptor folder(::open(file.parent_path().empty() ? "." : file.parent_path().c_str(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() >= 0)
            ::fsync(folder.get()); // the new name itself survives a crash
    }
    return created;
}

} // namespace ostrel

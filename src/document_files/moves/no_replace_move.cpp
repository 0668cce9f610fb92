/*
 * Moves and copies files so that an existing target is never overwritten, leaving the kernel to
 * test and claim the target name in one step. A move first tries an exclusive rename, then a hard
 * link on file systems without the flag, and a copy plus removal only when the rename reports
 * EXDEV. The inner steps hand back raw errno values, which the outermost move turns into messages
 * for the user.
 */
#include "document_files/moves/no_replace_move.hpp"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

namespace ostrel::file_moves {

namespace {

namespace fs = std::filesystem;

bool is_flag_unsupported(int error_number)
{
    return error_number == EINVAL || error_number == ENOSYS || error_number == ENOTSUP;
}

// Writes every byte of `source` into `target`: copy_file_range where the kernel offers it
// between these two files, else a plain read and write loop.
ErrorNumber copy_bytes(int source, int target)
{
    bool use_range = true;
    while (use_range) {
        // Null offsets make the kernel advance both descriptors' own positions, so each pass of at
        // most 1 GiB continues where the last ended, and the fallback loop does too: a refusal
        // after 1 GiB resumes reading at that byte.
        const ssize_t copied = ::copy_file_range(source, nullptr, target, nullptr, 1 << 30, 0);
        if (copied == 0)
            return 0;
        if (copied > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return errno;
        use_range = false;
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(source, buffer, sizeof buffer);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write may take fewer bytes than asked: with 65536 read and 40000 written, the next
        // pass writes the remaining 25536 from buffer + 40000.
        for (ssize_t done = 0; done < got;) {
            const ssize_t wrote = ::write(target, buffer + done, static_cast<std::size_t>(got - done));
            if (wrote < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += wrote;
        }
    }
}

} // namespace

bool path_entry_exists(const fs::path& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

ErrorNumber copy_to_new_file(const fs::path& from, const fs::path& to, KeepTimes keep_times)
{
    UniqueFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0)
        return errno;
    struct stat info {};
    if (::fstat(source.get(), &info) != 0)
        return errno;
    // Opening a folder read-only succeeds, so the type is tested here, on the open descriptor and
    // before any target is created.
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    if (!S_ISREG(info.st_mode))
        return EINVAL;
    int target_fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
    if (target_fd < 0)
        return errno;
    UniqueFd target(target_fd);
    ErrorNumber failure = copy_bytes(source.get(), target.get());
    // The times are set after the last byte, since each write would move the modification time
    // forward again.
    if (failure == 0 && keep_times == KeepTimes::Yes) {
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        if (::futimens(target.get(), times) != 0)
            failure = errno;
    }
    // The source may be removed right after this: its content must be on the disk first.
    if (failure == 0 && ::fsync(target.get()) != 0)
        failure = errno;
    // Reached only once O_EXCL has created the target in this call, so the name removed is not a
    // file that was there before.
    if (failure != 0)
        ::unlink(to.c_str());
    return failure;
}

ErrorNumber rename_no_replace(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Kept because the lstat and link below overwrite errno, while a refused fallback must still
    // report why the rename failed.
    const int error = errno;
    if (!is_flag_unsupported(error))
        return error;
    struct stat info {};
    if (::lstat(from.c_str(), &info) != 0)
        return errno;
    // EINVAL is also the answer for a folder moved into itself; only a file can take the other way.
    if (S_ISDIR(info.st_mode))
        return error;
    // A file system without the flag: a hard link is just as exclusive.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno == EPERM || errno == ENOTSUP ? error : errno;
    ::unlink(from.c_str());
    return 0;
}

Result<void> move_path_no_replace(const fs::path& from, const fs::path& to, std::string_view exists_message)
{
    const ErrorNumber renamed = rename_no_replace(from, to);
    if (renamed == 0)
        return ok();
    if (renamed == EEXIST)
        return fail(exists_message);
    if (renamed != EXDEV)
        return fail(os_error(renamed));
    struct stat info {};
    if (::lstat(from.c_str(), &info) != 0)
        return fail(os_error(errno));
    // A symbolic link also ends here, because lstat does not follow it; the copy would have
    // followed it and put the content in place of the link.
    if (!S_ISREG(info.st_mode))
        return fail(os_error(EXDEV));
    const ErrorNumber copied = copy_to_new_file(from, to, KeepTimes::Yes);
    if (copied == EEXIST)
        return fail(exists_message);
    if (copied != 0)
        return fail(os_error(copied));
    if (::unlink(from.c_str()) != 0)
        return fail("File copied but failed to remove source: ", os_error_text(errno));
    return ok();
}

} // namespace ostrel::file_moves

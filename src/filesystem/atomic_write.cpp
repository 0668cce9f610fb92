#include "filesystem/atomic_write.hpp"

#include <atomic>
#include <optional>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filesystem/folder_flush.hpp"
#include "util/decode_messages.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/temporary_journal.hpp"
#include "util/utf8.hpp"

namespace ostrel {

namespace {

auto logger() { return log::get("ostrel_lib::filesystem::operations"); }

namespace fs = std::filesystem;

constexpr std::size_t kMaxTempAttempts = 65536;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void adopt(int fd)
    {
        reset();
        m_fd = fd;
    }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // Closes and reports the error of close (which may be the first report of a failed write).
    int close_checked()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

std::int64_t nanoseconds_of(const struct timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStamp stamp_of(const struct stat& info)
{
    return FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                     static_cast<std::uint64_t>(info.st_size), nanoseconds_of(info.st_mtim),
                     nanoseconds_of(info.st_ctim)};
}

int rename_with_flags(const fs::path& from, const fs::path& to, unsigned flags)
{
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}

bool unsupported(int error_number) { return error_number == EINVAL || error_number == ENOSYS || error_number == ENOTSUP; }

void remove_quietly(const fs::path& path) { ::unlink(path.c_str()); }

// The file that is really replaced: a link's target when the link resolves.
fs::path real_target(const fs::path& target)
{
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return target;
    std::error_code error;
    fs::path resolved = fs::canonical(target, error);
    return error ? target : resolved;
}

// `after_rename`: the file was just moved, which sets its inode change time; the rest must hold.
bool matches(const struct stat& info, const TargetExpectation& expected, bool after_rename = false)
{
    if (expected.stamp) {
        FileStamp seen = stamp_of(info);
        if (after_rename)
            seen.changed_ns = expected.stamp->changed_ns;
        if (!(seen == *expected.stamp))
            return false;
    }
    if (expected.modified && nanoseconds_of(info.st_mtim) != expected.modified->time_since_epoch().count())
        return false;
    return true;
}

// True when the file at `path` is still what the caller read.
bool target_unchanged(const fs::path& path, const TargetExpectation& expected)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !matches(info, expected))
        return false;
    if (expected.content) {
        auto snapshot = read_file_snapshot(path);
        if (!snapshot || snapshot->bytes != *expected.content)
            return false;
        if (expected.stamp && !(snapshot->stamp == *expected.stamp))
            return false;
    }
    return true;
}

struct TempFile {
    Descriptor fd;
    fs::path path;
    std::optional<FileStamp> flushed; // the file as its data was flushed
    // Recorded in the journal of temporary files until the write ends, whichever way.
    std::optional<JournaledTemporary> journaled;
};

// The stamp of the file at `target` when it is still the one `temp` held when flushed: the same
// file with the same size and modification time (the rename changed only its inode time).
std::optional<FileStamp> stamp_in_place(const fs::path& target, const TempFile& temp)
{
    struct stat info {};
    if (!temp.flushed || ::stat(target.c_str(), &info) != 0)
        return std::nullopt;
    FileStamp now = stamp_of(info);
    FileStamp expected = *temp.flushed;
    expected.changed_ns = now.changed_ns;
    if (!(now == expected))
        return std::nullopt;
    return now;
}

tl::expected<void, AtomicWriteError> create_temp(const fs::path& folder, const fs::path& file_name, mode_t mode,
                                                 TempFile& temp)
{
    for (std::size_t attempt = 0; attempt < kMaxTempAttempts; ++attempt) {
        temp.journaled.emplace(folder / file_name);
        const fs::path& candidate = temp.journaled->path();
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            temp.fd.adopt(fd);
            temp.path = candidate;
            return {};
        }
        const int error = errno;
        const fs::path failed = candidate;
        temp.journaled.reset(); // the name is someone else's, or nothing was made
        if (error != EEXIST)
            return tl::unexpected(AtomicWriteError{AtomicWriteStage::TempCreate, error, folder, failed});
    }
    return tl::unexpected(AtomicWriteError{AtomicWriteStage::TempCreate, EEXIST, folder, {}});
}

// Gives the (still empty) temporary file the target's permissions, and its owner and group where
// allowed. A group that cannot be kept loses the group's permissions rather than passing them to
// ours. A file that was created with them already (our own file, the umask taking nothing away)
// is left as it is.
void copy_permissions(int fd, const struct stat& target)
{
    mode_t mode = target.st_mode & 07777;
    struct stat mine {};
    if (::fstat(fd, &mine) != 0) {
        (void)::fchmod(fd, mode);
        return;
    }
    if (mine.st_uid != target.st_uid || mine.st_gid != target.st_gid) {
        if (::fchown(fd, target.st_uid, target.st_gid) != 0) {
            (void)::fchown(fd, static_cast<uid_t>(-1), target.st_gid);
            if (::fstat(fd, &mine) == 0 && mine.st_gid != target.st_gid)
                mode &= static_cast<mode_t>(~(S_IRWXG | S_ISGID));
        }
    } else if ((mine.st_mode & 07777) == mode) {
        return;
    }
    (void)::fchmod(fd, mode);
}

tl::expected<void, AtomicWriteError> write_all(TempFile& temp, std::string_view bytes, const fs::path& folder)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(temp.fd.get(), bytes.data() + written, bytes.size() - written);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return tl::unexpected(AtomicWriteError{AtomicWriteStage::TempWrite, errno, folder, temp.path});
        }
        written += static_cast<std::size_t>(result);
    }
    // The data must be on the disk before the rename makes it the file: otherwise a crash can
    // leave the new name pointing at an empty or partial file.
    if (::fsync(temp.fd.get()) != 0)
        return tl::unexpected(AtomicWriteError{AtomicWriteStage::TempWrite, errno, folder, temp.path});
    if (struct stat info {}; ::fstat(temp.fd.get(), &info) == 0)
        temp.flushed = stamp_of(info);
    if (const int error = temp.fd.close_checked(); error != 0)
        return tl::unexpected(AtomicWriteError{AtomicWriteStage::TempWrite, error, folder, temp.path});
    return {};
}

// Puts the new file in place of one that must not exist.
tl::expected<void, AtomicWriteError> rename_no_replace(const TempFile& temp, const fs::path& target,
                                                       const fs::path& folder)
{
    if (rename_with_flags(temp.path, target, RENAME_NOREPLACE) == 0)
        return {};
    int error = errno;
    if (unsupported(error)) {
        // A file system without the flag: a hard link is just as exclusive.
        if (::link(temp.path.c_str(), target.c_str()) == 0) {
            remove_quietly(temp.path);
            return {};
        }
        error = errno;
    }
    if (error == EEXIST)
        return tl::unexpected(AtomicWriteError{AtomicWriteStage::TargetExists, EEXIST, folder, temp.path});
    return tl::unexpected(AtomicWriteError{AtomicWriteStage::Rename, error, folder, temp.path});
}

// Puts the new file in place of the version the caller read. The two files are swapped in one
// step, then the displaced one is checked: when it is not what the caller read, another writer
// replaced the file meanwhile, and the swap is undone so that their content stays.
tl::expected<void, AtomicWriteError> rename_if_unchanged(const TempFile& temp, const fs::path& target,
                                                         const fs::path& folder, const TargetExpectation& expected)
{
    const auto changed = [&] {
        return tl::unexpected(AtomicWriteError{AtomicWriteStage::TargetChanged, 0, folder, temp.path});
    };
    if (!target_unchanged(target, expected))
        return changed();
    if (!expected.stamp && !expected.modified) {
        if (::rename(temp.path.c_str(), target.c_str()) != 0)
            return tl::unexpected(AtomicWriteError{AtomicWriteStage::Rename, errno, folder, temp.path});
        return {};
    }
    if (rename_with_flags(temp.path, target, RENAME_EXCHANGE) != 0) {
        const int error = errno;
        if (error == ENOENT)
            return changed(); // the target vanished after the check
        if (!unsupported(error))
            return tl::unexpected(AtomicWriteError{AtomicWriteStage::Rename, error, folder, temp.path});
        if (::rename(temp.path.c_str(), target.c_str()) != 0)
            return tl::unexpected(AtomicWriteError{AtomicWriteStage::Rename, errno, folder, temp.path});
        return {};
    }
    // The temporary name now holds the displaced file.
    struct stat displaced {};
    if (::lstat(temp.path.c_str(), &displaced) == 0 && matches(displaced, expected, true)) {
        remove_quietly(temp.path);
        return {};
    }
    if (rename_with_flags(temp.path, target, RENAME_EXCHANGE) != 0)
        logger()->warn("could not give back {} after a concurrent change: {}", target.string(), os_error_text(errno));
    return changed();
}

} // namespace

std::optional<FileStamp> file_stamp(const fs::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return stamp_of(info);
}

std::optional<UtcTime> file_modified_time(const fs::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return UtcTime(std::chrono::nanoseconds(nanoseconds_of(info.st_mtim)));
}

Result<FileSnapshot> read_file_snapshot(const fs::path& path)
{
    constexpr int kAttempts = 3;
    FileSnapshot snapshot;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0)
            return fail(os_error(errno));
        struct stat before {};
        if (::fstat(fd.get(), &before) != 0)
            return fail(os_error(errno));
        if (S_ISDIR(before.st_mode))
            return fail(os_error(EISDIR));
        snapshot.bytes.clear();
        if (S_ISREG(before.st_mode))
            snapshot.bytes.reserve(static_cast<std::size_t>(before.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return fail(os_error(errno));
            }
            if (got == 0)
                break;
            snapshot.bytes.append(buffer, static_cast<std::size_t>(got));
        }
        struct stat after {};
        if (::fstat(fd.get(), &after) != 0)
            return fail(os_error(errno));
        snapshot.stamp = stamp_of(after);
        if (stamp_of(before) == snapshot.stamp)
            break;
    }
    return snapshot;
}

std::string AtomicWriteError::system_message() const { return os_error_text(error_number); }

tl::expected<void, AtomicWriteError> atomic_write(const fs::path& requested, std::string_view bytes,
                                                  const AtomicWriteOptions& options)
{
    const fs::path target = real_target(requested);
    const fs::path file_name = target.filename();
    if (file_name.empty() || file_name == "." || file_name == "..")
        return tl::unexpected(AtomicWriteError{AtomicWriteStage::NoFileName, 0, {}, {}});
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (options.overwrite == Overwrite::No) {
        struct stat link_info {};
        if (exists || ::lstat(target.c_str(), &link_info) == 0)
            return tl::unexpected(AtomicWriteError{AtomicWriteStage::TargetExists, EEXIST, folder, {}});
    } else if (!options.expected.empty() && (!exists || !target_unchanged(target, options.expected))) {
        return tl::unexpected(AtomicWriteError{AtomicWriteStage::TargetChanged, 0, folder, {}});
    }

    TempFile temp;
    // A replacement is made with the target's access bits (the umask may take some away) and takes
    // the target's permissions whole, owner and group included, before it holds any data; anything
    // else that exists there starts private.
    const bool regular = exists && S_ISREG(existing.st_mode);
    const mode_t create_mode = !exists ? 0666 : regular ? (existing.st_mode & 0777) : 0600;
    if (auto created = create_temp(folder, file_name, create_mode, temp); !created)
        return created;
    if (regular)
        copy_permissions(temp.fd.get(), existing);
    if (auto written = write_all(temp, bytes, folder); !written) {
        remove_quietly(temp.path);
        return written;
    }
    if (options.before_rename)
        options.before_rename(temp.path);

    tl::expected<void, AtomicWriteError> placed;
    if (options.overwrite == Overwrite::No) {
        placed = rename_no_replace(temp, target, folder);
    } else if (!options.expected.empty()) {
        placed = rename_if_unchanged(temp, target, folder, options.expected);
    } else if (::rename(temp.path.c_str(), target.c_str()) != 0) {
        placed = tl::unexpected(AtomicWriteError{AtomicWriteStage::Rename, errno, folder, temp.path});
    }
    if (!placed) {
        remove_quietly(temp.path);
        return placed;
    }
    // Without this the rename may not survive a power failure even though the data does.
    flush_folder(folder);
    if (options.written)
        *options.written = stamp_in_place(target, temp);
    return {};
}

Error write_failure_text(const AtomicWriteError& error)
{
    switch (error.stage) {
    case AtomicWriteStage::NoFileName: return Error("Invalid path: no parent directory");
    case AtomicWriteStage::TempCreate:
        if (error.temp_path.empty())
            return Error::make("too many temporary files exist at path ", decode::quote(error.folder.native()));
        return Error::make(error.system_message(), " at path ", decode::quote(error.temp_path.native()));
    case AtomicWriteStage::TempWrite:
        return Error::make(error.system_message(), " at path ", decode::quote(error.temp_path.native()));
    case AtomicWriteStage::TargetChanged:
    case AtomicWriteStage::TargetExists:
    case AtomicWriteStage::Rename: break;
    }
    return Error::make("failed to persist temporary file: ", error.system_message());
}

Result<void> write_file_atomically(const fs::path& target, std::string_view bytes, Overwrite overwrite)
{
    AtomicWriteOptions options;
    options.overwrite = overwrite;
    auto written = atomic_write(target, bytes, options);
    if (!written)
        return fail(write_failure_text(written.error()));
    return ok();
}

Result<void> replace_file_atomically(const fs::path& path, std::string_view bytes, const TargetExpectation& expected,
                                     std::optional<FileStamp>* written_stamp)
{
    AtomicWriteOptions options;
    options.expected = expected;
    options.written = written_stamp;
    auto written = atomic_write(path, bytes, options);
    if (written)
        return ok();
    const AtomicWriteError& error = written.error();
    switch (error.stage) {
    case AtomicWriteStage::NoFileName: return fail("No parent directory for ", path.native());
    case AtomicWriteStage::TempCreate:
    case AtomicWriteStage::TempWrite: {
        const fs::path& temp = error.temp_path.empty() ? error.folder : error.temp_path;
        return fail("Cannot write temp file ", temp.native(), ": ", error.system_message());
    }
    case AtomicWriteStage::TargetChanged:
        return fail("File ", path.native(),
                    " changed on disk during frontmatter update; aborted to avoid clobbering the newer write");
    case AtomicWriteStage::TargetExists:
    case AtomicWriteStage::Rename: break;
    }
    return fail("Cannot replace file ", path.native(), ": ", error.system_message());
}

Result<void> replace_file_atomically(const fs::path& path, std::string_view bytes, std::optional<UtcTime> expected_modified)
{
    TargetExpectation expected;
    expected.modified = expected_modified;
    return replace_file_atomically(path, bytes, expected);
}

} // namespace ostrel

#include "settings/settings_file.hpp"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/settings_log.hpp"
#include "util/os_error.hpp"
#include "util/utf8.hpp"
#include "util/yaml/yaml_file.hpp"

namespace ostrel {

namespace {

// Closes the descriptor when the scope ends, unless it was closed explicitly.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // A close that fails after a write may report a lost write (NFS), so its result counts.
    Result<void> close()
    {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            return fail(os_error(errno));
        return ok();
    }

private:
    int m_fd;
};

Result<void> write_all(int fd, std::string_view text)
{
    while (!text.empty()) {
        const auto written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(os_error(errno));
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return ok();
}

// Without a flush of the folder, a rename can be lost on power failure even though the file's
// data was flushed.
Result<void> sync_folder(const std::filesystem::path& folder)
{
    FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return fail(os_error(errno));
    if (::fsync(fd.get()) != 0 && errno != EINVAL) // some file systems cannot flush a folder
        return fail(os_error(errno));
    return ok();
}

// The new file is in place once the rename succeeded, so a folder that cannot be flushed is no
// failure of the save: it is reported and the caller goes on.
void sync_folder_after_rename(const std::filesystem::path& target)
{
    if (auto synced = sync_folder(target.parent_path()); !synced)
        settings_logger()->warn("Could not flush the folder of {}: {}", target.string(), synced.error().message());
}

} // namespace

Result<bool> settings_file_exists(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return true;
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    return fail(os_error(errno));
}

Result<std::string> read_settings_text(const std::filesystem::path& path)
{
    auto text = yaml::read_file(path, yaml::kSettingsFile);
    if (!text)
        return fail(text.error().error);
    if (!utf8::is_valid(*text))
        return fail("stream did not contain valid UTF-8");
    return std::move(*text);
}

Result<void> replace_file_durably(const std::filesystem::path& target, const std::filesystem::path& temp_path,
                                  std::string_view text)
{
    auto written = [&]() -> Result<void> {
        FileDescriptor fd(::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd.valid())
            return fail(os_error(errno));
        OSTREL_TRY_VOID(write_all(fd.get(), text));
        // Flushed before the rename: otherwise a power failure can leave an empty settings file
        // that the next start takes for a damaged one.
        if (::fsync(fd.get()) != 0)
            return fail(os_error(errno));
        OSTREL_TRY_VOID(fd.close());
        if (::rename(temp_path.c_str(), target.c_str()) != 0)
            return fail(os_error(errno));
        return ok();
    }();
    if (!written) {
        ::unlink(temp_path.c_str());
        return written;
    }
    sync_folder_after_rename(target);
    return ok();
}

Result<void> move_file_durably(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return fail(os_error(errno));
    sync_folder_after_rename(to);
    return ok();
}

} // namespace ostrel

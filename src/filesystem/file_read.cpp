#include "filesystem/file_read.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

namespace ostrel {

namespace {

using Descriptor = UniqueFd;

// Reads an open file to its end or to `bound` bytes, whichever comes first; `size_hint` (the
// file's size when it is a regular file, else 0) only sizes the buffer.
template <class Bytes = std::string>
Result<Bytes> read_descriptor(int fd, std::size_t bound, off_t size_hint)
{
    Bytes bytes;
    if (size_hint > 0)
        bytes.reserve(std::min<std::size_t>(bound, static_cast<std::size_t>(size_hint)));
    char buffer[65536];
    while (bytes.size() < bound) {
        const std::size_t want = std::min(sizeof buffer, bound - bytes.size());
        const ssize_t got = ::read(fd, buffer, want);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(os_error(errno));
        }
        if (got == 0)
            break;
        // As the result's own element type, so that the insert is one block copy.
        const auto* block = reinterpret_cast<const typename Bytes::value_type*>(buffer);
        bytes.insert(bytes.end(), block, block + got);
    }
    return bytes;
}

template <class Bytes = std::string>
Result<Bytes> read_up_to(const std::filesystem::path& path, std::size_t limit)
{
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return fail(os_error(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return fail(os_error(errno));
    if (S_ISDIR(info.st_mode))
        return fail(os_error(EISDIR));
    return read_descriptor<Bytes>(fd.get(), limit, S_ISREG(info.st_mode) ? info.st_size : 0);
}

} // namespace

Result<std::string> read_file_bytes(const std::filesystem::path& path)
{
    return read_up_to(path, std::numeric_limits<std::size_t>::max());
}

Result<std::vector<std::uint8_t>> read_file_byte_vector(const std::filesystem::path& path)
{
    return read_up_to<std::vector<std::uint8_t>>(path, std::numeric_limits<std::size_t>::max());
}

Result<std::string> read_regular_file_up_to(const std::filesystem::path& path, std::size_t limit)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return fail(os_error(errno));
    if (!S_ISREG(info.st_mode))
        return fail(S_ISDIR(info.st_mode) ? os_error(EISDIR) : Error("Not a regular file"));
    // O_NONBLOCK: should the name have been replaced by a pipe since the check, opening it does
    // not wait for a writer; the descriptor's own metadata then refuses it.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return fail(os_error(errno));
    if (::fstat(fd.get(), &info) != 0)
        return fail(os_error(errno));
    if (!S_ISREG(info.st_mode))
        return fail("Not a regular file");
    const std::size_t bound = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
    std::string bytes = OSTREL_TRY(read_descriptor(fd.get(), bound, info.st_size));
    if (bytes.size() > limit)
        return fail("File is larger than ", limit, " bytes");
    return bytes;
}

Result<std::string> read_file_prefix(const std::filesystem::path& path, std::size_t limit)
{
    return read_up_to(path, limit);
}

} // namespace ostrel

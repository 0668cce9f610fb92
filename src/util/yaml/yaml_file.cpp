#include "util/yaml/yaml_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/os_error.hpp"
#include "util/str_cat.hpp"
#include "util/text.hpp"
#include "util/unique_fd.hpp"

namespace ostrel::yaml {

namespace {

std::string size_text(std::size_t bytes)
{
    if (bytes >= kMebibyte && bytes % kMebibyte == 0)
        return str_cat(bytes / kMebibyte, " MiB");
    return str_cat(bytes, bytes == 1 ? " byte" : " bytes");
}

tl::unexpected<FileFailure> unreadable(Error error) { return tl::unexpected(FileFailure{FileFault::Unreadable, std::move(error)}); }

tl::unexpected<FileFailure> too_large(const std::filesystem::path& path, const FileKind& kind)
{
    return tl::unexpected(FileFailure{FileFault::TooLarge, Error(too_large_text(display_path(path), kind))});
}

} // namespace

std::string too_large_text(std::string_view what, const FileKind& kind)
{
    return str_cat(what, " is larger than ", size_text(kind.limit), ", the limit of a ", kind.name);
}

tl::expected<std::string, FileFailure> read_file(const std::filesystem::path& path, const FileKind& kind)
{
    // O_NONBLOCK: a named pipe in the file's place does not make the open wait for a writer; it
    // is refused below, as is anything else that is not a plain file.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return unreadable(os_error(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return unreadable(os_error(errno));
    if (S_ISDIR(info.st_mode))
        return unreadable(os_error(EISDIR));
    if (!S_ISREG(info.st_mode))
        return unreadable(Error("Not a regular file"));
    if (static_cast<std::uintmax_t>(info.st_size) > kind.limit)
        return too_large(path, kind);

    std::string text;
    text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    while (text.size() <= kind.limit) {
        const std::size_t want = std::min(sizeof buffer, kind.limit + 1 - text.size());
        const ssize_t got = ::read(fd.get(), buffer, want);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return unreadable(os_error(errno));
        if (got == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return too_large(path, kind);
}

} // namespace ostrel::yaml

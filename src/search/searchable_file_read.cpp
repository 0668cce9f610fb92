#include "search/searchable_file_read.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "search/workspace_text_search.hpp"
#include "util/unique_fd.hpp"

namespace ostrel::search {

void ReadBuffer::reserve(std::size_t size, std::size_t keep)
{
    if (size <= m_capacity)
        return;
    const std::size_t capacity = std::max(size, m_capacity + m_capacity / 2);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (keep > 0)
        std::memcpy(grown.get(), m_data.get(), keep);
    m_data = std::move(grown);
    m_capacity = capacity;
}

std::optional<std::string_view> read_searchable_file(const std::string& path, bool listed_regular,
                                                     ReadBuffer& buffer)
{
    struct stat info {};
    if (!listed_regular && (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
                            static_cast<std::uint64_t>(info.st_size) > kMaxSearchFileBytes))
        return std::nullopt;
    // A file the listing called regular is no link: should a link have taken its place since, it
    // is not followed. Nothing opened here becomes the process's terminal.
    const int follow = listed_regular ? O_NOFOLLOW : 0;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | follow));
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > kMaxSearchFileBytes)
        return std::nullopt;
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    const std::size_t bound = kMaxSearchFileBytes + 1;
    // One byte more than the size, so that a file grown since it was looked up shows it.
    std::size_t wanted = std::min(bound, size + 1);
    buffer.reserve(wanted, 0);
    std::size_t length = 0;
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data() + length, wanted - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        length += static_cast<std::size_t>(got);
        if (length > kMaxSearchFileBytes)
            return std::nullopt;
        if (length < wanted) {
            // A short read that holds the whole size the file had when it was opened is its end
            // (a file still being written is taken as it was then); it saves a read per file.
            if (length >= size)
                break;
            continue;
        }
        wanted = std::min(bound, length + 65536); // the file grew while it was read
        buffer.reserve(wanted, length);
    }
    return std::string_view(buffer.data(), length);
}

} // namespace ostrel::search

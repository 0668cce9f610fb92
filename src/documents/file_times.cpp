/*
 * Reads a file's birth time through Linux's `statx` and converts it to a `UtcTime`.
 */
#include "documents/file_times.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace ostrel::documents {

std::optional<UtcTime> file_birth_time(const std::filesystem::path& path)
{
    struct statx info {};
    // `statx` can succeed without a birth time, so `stx_mask` must confirm that it was filled in.
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &info) != 0 || (info.stx_mask & STATX_BTIME) == 0)
        return std::nullopt;
    const auto since_epoch = std::chrono::seconds(info.stx_btime.tv_sec) + std::chrono::nanoseconds(info.stx_btime.tv_nsec);
    return UtcTime(std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch));
}

} // namespace ostrel::documents

#include "convert/office_xml/zip_package.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <zip.h>

#include "util/os_error.hpp"
#include "util/utf8.hpp"

namespace ostrel::convert {

void ZipArchiveCloser::operator()(zip* archive) const
{
    // Read-only: nothing to write back, so the archive is discarded rather than closed.
    zip_discard(archive);
}

void ZipEntryCloser::operator()(zip_file* entry) const
{
    zip_fclose(entry);
}

Result<ZipPackage> ZipPackage::open(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(os_error(errno));
    int error_code = 0;
    // zip_fdopen takes the descriptor over only when it succeeds.
    zip* archive = zip_fdopen(fd, ZIP_RDONLY, &error_code);
    if (archive == nullptr) {
        ::close(fd);
        zip_error_t error;
        zip_error_init_with_code(&error, error_code);
        std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        return fail(std::move(message));
    }
    return ZipPackage(archive);
}

bool ZipPackage::has_entry(std::string_view name) const
{
    const std::string key(name);
    return zip_name_locate(m_archive.get(), key.c_str(), ZIP_FL_ENC_RAW) >= 0;
}

ZipEntry ZipPackage::open_entry(std::string_view name) const
{
    const std::string key(name);
    const zip_int64_t index = zip_name_locate(m_archive.get(), key.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0)
        return {};
    ZipEntry entry;
    entry.file.reset(zip_fopen_index(m_archive.get(), static_cast<zip_uint64_t>(index), 0));
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (entry.file && zip_stat_index(m_archive.get(), static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
        (stat.valid & ZIP_STAT_SIZE) != 0)
        entry.claimed_size = stat.size;
    return entry;
}

std::optional<std::string> read_zip_entry_limited(ZipEntry entry, std::uint64_t limit)
{
    if (!entry.file)
        return std::nullopt;
    std::string bytes;
    // One allocation for an honest entry; a false size costs at most the limit plus one byte.
    bytes.reserve(static_cast<std::size_t>(std::min(entry.claimed_size, limit + 1)));
    // Read through a small buffer, so that the read that finds the end does not grow `bytes`.
    constexpr std::uint64_t kChunk = 1 << 16;
    std::string chunk(kChunk, '\0');
    while (bytes.size() <= limit) {
        // Never ask for more than one byte past the limit in all.
        const std::uint64_t wanted = std::min<std::uint64_t>(kChunk, limit + 1 - bytes.size());
        const zip_int64_t got = zip_fread(entry.file.get(), chunk.data(), wanted);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        bytes.append(chunk, 0, static_cast<std::size_t>(got));
    }
    if (bytes.size() > limit)
        return std::nullopt;
    // A damaged entry may only show at its end (the checksum): closing reports it.
    if (zip_fclose(entry.file.release()) != 0)
        return std::nullopt;
    return bytes;
}

std::optional<std::string> read_zip_text(const ZipPackage& package, std::string_view name, std::uint64_t limit)
{
    auto bytes = read_zip_entry_limited(package.open_entry(name), limit);
    if (!bytes || !utf8::is_valid(*bytes))
        return std::nullopt;
    return bytes;
}

} // namespace ostrel::convert

/*
 * Opens a ZIP archive read-only and hands out its entries by name or by index, calling libzip
 * through a table of function pointers that the package and each closer carry. ZipPackage::open
 * builds the package, open_entry or open_index yields a ZipEntry, and read_zip_entry_limited
 * consumes it. An entry that cannot be opened travels on as a null `file`, which the readers test
 * before their first read. The byte limits rest on what the stream delivers, not on the size the
 * directory states.
 */
#include "convert/office_xml/zip_package.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "convert/office_xml/zip_library.hpp"
#include "util/os_error.hpp"
#include "util/utf8.hpp"

namespace ostrel::convert {

void ZipArchiveCloser::operator()(zip* archive) const
{
    // Read-only: nothing to write back, so the archive is discarded rather than closed.
    library->discard(archive);
}

void ZipEntryCloser::operator()(zip_file* entry) const
{
    // The result is dropped here; read_zip_entry_limited closes the entry itself because it needs
    // that result.
    library->fclose(entry);
}

Result<ZipPackage> ZipPackage::open(const std::filesystem::path& path)
{
    // Comes before the file is opened, so a failure here leaves no descriptor to close.
    const zip_library::Library* library = OSTREL_TRY(zip_library::open_zip_library());
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(os_error(errno));
    int error_code = 0;
    // zip_fdopen takes the descriptor over only when it succeeds.
    zip* archive = library->fdopen(fd, ZIP_RDONLY, &error_code);
    if (archive == nullptr) {
        ::close(fd);
        zip_error_t error;
        library->error_init_with_code(&error, error_code);
        // Copied into a string of our own, because libzip's text does not outlive error_fini.
        std::string message = library->error_strerror(&error);
        library->error_fini(&error);
        return fail(std::move(message));
    }
    return ZipPackage(archive, library);
}

bool ZipPackage::has_entry(std::string_view name) const
{
    // libzip wants a null-terminated name, which a string_view does not promise.
    const std::string key(name);
    return m_library->name_locate(m_archive.get(), key.c_str(), ZIP_FL_ENC_RAW) >= 0;
}

ZipEntry ZipPackage::open_entry(std::string_view name) const
{
    const std::string key(name);
    const zip_int64_t index = m_library->name_locate(m_archive.get(), key.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0)
        return {};
    ZipEntry entry;
    // The closer goes in first, since reset() replaces only the pointer and keeps the deleter.
    entry.file = std::unique_ptr<zip_file, ZipEntryCloser>(nullptr, ZipEntryCloser{m_library});
    entry.file.reset(m_library->fopen_index(m_archive.get(), static_cast<zip_uint64_t>(index), 0));
    zip_stat_t stat;
    m_library->stat_init(&stat);
    // Without a valid size claimed_size stays 0: the entry is still readable, only without the
    // early reservation.
    if (entry.file && m_library->stat_index(m_archive.get(), static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
        (stat.valid & ZIP_STAT_SIZE) != 0)
        entry.claimed_size = stat.size;
    return entry;
}

std::uint64_t ZipPackage::entry_count() const
{
    const zip_int64_t count = m_library->get_num_entries(m_archive.get(), 0);
    // A negative count would turn into a huge unsigned number if it were cast.
    return count > 0 ? static_cast<std::uint64_t>(count) : 0;
}

std::optional<ZipEntryInfo> ZipPackage::entry_info(std::uint64_t index) const
{
    zip_stat_t stat;
    m_library->stat_init(&stat);
    if (m_library->stat_index(m_archive.get(), index, ZIP_FL_ENC_RAW, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0)
        return std::nullopt;
    ZipEntryInfo info;
    info.name = stat.name;
    if ((stat.valid & ZIP_STAT_SIZE) != 0)
        info.size = stat.size;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // A Unix mode sits in the upper 16 bits: 0x81A40000 gives 0x81A4, octal 100644. Otherwise
    // unix_mode stays empty and the rest of the info is still returned.
    if (m_library->file_get_external_attributes(m_archive.get(), index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX)
        info.unix_mode = attributes >> 16;
    return info;
}

ZipEntry ZipPackage::open_index(std::uint64_t index) const
{
    ZipEntry entry;
    // claimed_size is left at 0, so read_zip_entry_limited reserves nothing for an entry opened by
    // index.
    entry.file = std::unique_ptr<zip_file, ZipEntryCloser>(m_library->fopen_index(m_archive.get(), index, 0),
                                                           ZipEntryCloser{m_library});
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
    // With a limit of 100000 the requests are at most 65536 and then 34465 bytes; reaching 100001
    // ends the loop and proves the entry too large.
    while (bytes.size() <= limit) {
        // Never ask for more than one byte past the limit in all.
        const std::uint64_t wanted = std::min<std::uint64_t>(kChunk, limit + 1 - bytes.size());
        const zip_int64_t got = entry.file.get_deleter().library->fread(entry.file.get(), chunk.data(), wanted);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        bytes.append(chunk, 0, static_cast<std::size_t>(got));
    }
    if (bytes.size() > limit)
        return std::nullopt;
    // A damaged entry may only show at its end (the checksum): closing reports it.
    const zip_library::Library* library = entry.file.get_deleter().library;
    // release() gives up ownership first, so the deleter does not close the entry a second time.
    if (library->fclose(entry.file.release()) != 0)
        return std::nullopt;
    return bytes;
}

bool zip_entry_exceeds(const ZipPackage& package, std::string_view name, std::uint64_t limit)
{
    ZipEntry entry = package.open_entry(name);
    if (!entry.file)
        return false;
    std::string chunk(1 << 16, '\0');
    std::uint64_t total = 0;
    while (total <= limit) {
        const zip_int64_t got = entry.file.get_deleter().library->fread(entry.file.get(), chunk.data(), chunk.size());
        // The end of the entry and a read error both answer false: neither shows more than `limit`
        // bytes.
        if (got <= 0)
            return false;
        total += static_cast<std::uint64_t>(got);
    }
    return true;
}

std::optional<std::string> read_zip_text(const ZipPackage& package, std::string_view name, std::uint64_t limit)
{
    auto bytes = read_zip_entry_limited(package.open_entry(name), limit);
    if (!bytes || !utf8::is_valid(*bytes))
        return std::nullopt;
    return bytes;
}

} // namespace ostrel::convert

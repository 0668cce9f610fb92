#pragma once

// Reading the entries of an office package (a ZIP archive) with a size limit. An entry is read
// through the archive's decompressing stream and never beyond the limit plus one byte, whatever
// size the archive's directory claims, so an entry that inflates to gigabytes costs at most the
// limit in memory.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

struct zip;
struct zip_file;

namespace ostrel::convert {

namespace zip_library {
struct Library;
}

inline constexpr std::uint64_t kMaxXmlPartBytes = 67'108'864; // 64 MiB

// Both hold the library's functions: a package or entry exists only once libzip was opened.
struct ZipArchiveCloser {
    const zip_library::Library* library = nullptr;
    void operator()(zip* archive) const;
};
struct ZipEntryCloser {
    const zip_library::Library* library = nullptr;
    void operator()(zip_file* entry) const;
};

// One open entry, ready to be read once; `file` is null when the entry could not be opened.
struct ZipEntry {
    std::unique_ptr<zip_file, ZipEntryCloser> file;
    std::uint64_t claimed_size = 0; // the directory's word for it, trusted only to reserve memory
};

// What the archive's directory says of one entry.
struct ZipEntryInfo {
    std::string name;          // as stored, not decoded
    std::uint64_t size = 0;    // the directory's word for it
    std::optional<std::uint32_t> unix_mode; // when the entry was made on a Unix system
};

// An archive opened for reading. Not for use by two threads at once.
class ZipPackage {
public:
    // Opens the file, then reads it as a ZIP archive. Fails with the system's error text when the
    // file cannot be opened, and with the ZIP reader's when it is not a readable archive (or when
    // the ZIP library cannot be loaded).
    static Result<ZipPackage> open(const std::filesystem::path& path);

    // True when the archive has an entry of exactly this name (case-sensitive).
    bool has_entry(std::string_view name) const;

    // The entry of exactly this name opened for reading; its `file` is null when there is none or
    // it cannot be opened (an encrypted entry, an unknown compression method).
    ZipEntry open_entry(std::string_view name) const;

    // The entries by index, 0 to entry_count() - 1.
    std::uint64_t entry_count() const;
    std::optional<ZipEntryInfo> entry_info(std::uint64_t index) const;
    ZipEntry open_index(std::uint64_t index) const;

private:
    ZipPackage(zip* archive, const zip_library::Library* library) : m_archive(archive, ZipArchiveCloser{library}), m_library(library) {}
    std::unique_ptr<zip, ZipArchiveCloser> m_archive;
    const zip_library::Library* m_library;
};

// The entry's decompressed bytes, read and closed here; absent when reading fails (a damaged
// entry, a checksum mismatch, an I/O error) or when the entry holds more than `limit` bytes (an
// entry of exactly `limit` bytes is given back). The bytes are not decoded.
std::optional<std::string> read_zip_entry_limited(ZipEntry entry, std::uint64_t limit);

// True when the named entry holds more than `limit` bytes once decompressed (read through in small
// pieces and dropped, never held): tells a part too large to convert from a missing or damaged one.
bool zip_entry_exceeds(const ZipPackage& package, std::string_view name, std::uint64_t limit);

// The named entry as UTF-8 text of at most `limit` bytes; absent when the entry is missing, cannot
// be read, is larger than the limit or is not valid UTF-8.
std::optional<std::string> read_zip_text(const ZipPackage& package, std::string_view name,
                                         std::uint64_t limit = kMaxXmlPartBytes);

} // namespace ostrel::convert

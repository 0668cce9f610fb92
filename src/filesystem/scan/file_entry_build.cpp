#include "filesystem/scan/file_entry_build.hpp"

#include <cerrno>

#include "util/content_hash.hpp"
#include "util/os_error.hpp"
#include "util/text.hpp"
#include "util/time_format.hpp"
#include "util/utf8.hpp"

namespace ostrel {

std::optional<std::string> file_name_text(const std::filesystem::path& path)
{
    std::string name = path.filename().native();
    if (name.empty() || name == "." || name == ".." || !utf8::is_valid(name))
        return std::nullopt;
    return name;
}

std::string entry_file_name(const std::filesystem::path& path) { return file_name_text(path).value_or("unknown"); }

FileEntry file_entry_from_metadata(const std::filesystem::path& path, const struct stat& metadata)
{
    const UtcTime modified{std::chrono::seconds(metadata.st_mtim.tv_sec) +
                           std::chrono::nanoseconds(metadata.st_mtim.tv_nsec)};
    FileEntry entry;
    entry.path = display_path(path);
    entry.name = entry_file_name(path);
    entry.size = static_cast<std::uint64_t>(metadata.st_size);
    entry.modified_at = format_rfc3339(modified, UtcSuffix::PlusZero);
    entry.is_indexed = false;
    return entry;
}

Result<FileEntry> build_file_entry(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return fail(os_error(errno));
    return file_entry_from_metadata(path, info);
}

Result<std::string> hash_file(const std::filesystem::path& path) { return sha256_file_hex(path); }

} // namespace ostrel

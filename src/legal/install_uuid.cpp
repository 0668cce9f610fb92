/*
 * Produces the device hash stored with acceptances: it finds or creates an identifier file, hashes
 * its text and keeps the digest in memory. The lookup runs under the mutex of `InstallIdentifier`,
 * first trying the cached digest, then the file, then a new UUID. The file helpers return the bare
 * system text, and their callers wrap it through `failure`, which logs the cause and passes on
 * only the short message.
 */
#include "legal/install_uuid.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <span>

#include "util/content_hash.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::legal {

namespace {

auto logger() { return log::get("ostrel_lib::legal::device"); }

// The user's message, with the system's reason beneath it kept for the log.
Error failure(std::string message, const std::string& cause)
{
    logger()->warn("{}: {}", message, cause);
    return Error(std::move(message));
}

Result<void> fill_random(std::span<unsigned char> bytes)
{
    // `getrandom` may deliver fewer bytes than asked for or be interrupted by a signal, so the
    // loop goes on from `filled`: 10 of 16 bytes leave 6 for the next turn.
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        auto got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail("the system's random generator failed: ", os_error_text(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    return ok();
}

// Reads the whole file; the error is the system's text.
Result<std::string> read_all(const std::filesystem::path& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(os_error_text(errno));
    std::string text;
    char buffer[4096];
    while (true) {
        auto count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            // `errno` is saved first because `close` may overwrite it.
            int error = errno;
            ::close(fd);
            return fail(os_error_text(error));
        }
        // A count of zero is the end of the file.
        if (count == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return text;
}

// Creates or truncates `path` (mode 0600), writes `text` and flushes it to the disk.
Result<void> write_durably(const std::filesystem::path& path, std::string_view text)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(os_error_text(errno));
    std::size_t written = 0;
    while (written < text.size()) {
        // `write` may take only part of the text; the next turn continues after the bytes already
        // accepted.
        auto count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            int error = errno;
            ::close(fd);
            return fail(os_error_text(error));
        }
        written += static_cast<std::size_t>(count);
    }
    // Without the flush a power loss after the rename can leave an empty identifier file.
    if (::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        return fail(os_error_text(error));
    }
    // `close` can still report a write error, so its failure counts as a failed write and keeps
    // the file from being renamed into place.
    if (::close(fd) != 0)
        return fail(os_error_text(errno));
    return ok();
}

// The identifier text of an existing file, or none when it is empty or only white space.
Result<std::optional<std::string>> read_identifier(const std::filesystem::path& path)
{
    auto text = read_all(path);
    if (!text)
        return fail(failure(str_cat("read ", path.string()), text.error().message()));
    if (!utf8::is_valid(*text))
        return fail(failure(str_cat("read ", path.string()), "stream did not contain valid UTF-8"));
    auto identifier = trim_white_space(*text);
    if (identifier.empty()) {
        logger()->warn("install_uuid file at {} was empty (interrupted write?) — regenerating", path.string());
        return std::optional<std::string>{};
    }
    // Only the trimmed text is returned, so a line feed added at the end of the file does not
    // change the device hash.
    return std::optional<std::string>(identifier);
}

// The new text goes to a temporary name first and reaches `path` only after a complete, flushed
// write, so an interrupted write leaves the target as it was.
Result<std::string> create_identifier(const std::filesystem::path& path)
{
    auto identifier = OSTREL_TRY(new_uuid_v4());
    // The temporary file sits in the target's own folder, which lets `rename` replace the target
    // in one step; a rename across file systems would fail.
    auto temporary = path;
    temporary += ".tmp";
    if (auto written = write_durably(temporary, identifier); !written)
        return fail(failure(str_cat("write ", temporary.string()), written.error().message()));
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        return fail(failure(str_cat("rename ", temporary.string(), " -> ", path.string()), os_error_text(errno)));
    return identifier;
}

} // namespace

Result<std::string> new_uuid_v4()
{
    std::array<unsigned char, 16> bytes{};
    OSTREL_TRY_VOID(fill_random(bytes));
    // The masks keep the random low bits and set the fixed high ones: a byte 6 of 0xa7 becomes
    // 0x47, and a byte 8 of 0xff becomes 0xbf.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        // Hyphens before bytes 4, 6, 8 and 10 group the digits as 8-4-4-4-12; 32 digits and 4
        // hyphens fill the 36 reserved characters.
        if (index == 4 || index == 6 || index == 8 || index == 10)
            text.push_back('-');
        text.push_back(digits[bytes[index] >> 4]);
        text.push_back(digits[bytes[index] & 0x0f]);
    }
    return text;
}

Result<std::string> InstallIdentifier::device_id_hash(const std::filesystem::path& app_data_dir)
{
    // Held through the file work as well, so a second caller waits and then finds the digest
    // already set.
    std::lock_guard lock(m_mutex);
    if (m_digest)
        return *m_digest;

    auto path = app_data_dir / kInstallUuidFile;
    std::optional<std::string> identifier;
    struct stat metadata {};
    if (::stat(path.c_str(), &metadata) == 0)
        identifier = OSTREL_TRY(read_identifier(path));
    // Reached with no identifier both when no file was found and when the file held only white
    // space.
    if (!identifier)
        identifier = OSTREL_TRY(create_identifier(path));

    // The digest covers the identifier as text, hyphens included, not the 16 raw bytes. Every
    // failure has returned before this point, so the cache is set only on success.
    m_digest = sha256_hex(*identifier);
    return *m_digest;
}

InstallIdentifier& process_install_identifier()
{
    static InstallIdentifier identifier;
    return identifier;
}

Result<std::string> load_or_create_install_uuid(const std::filesystem::path& app_data_dir)
{
    return process_install_identifier().device_id_hash(app_data_dir);
}

} // namespace ostrel::legal

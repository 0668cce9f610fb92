/*
 * Puts the font files of an export family into a folder, leaving alone those that already hold the
 * right bytes. Each other face is written to a temporary file in the same folder, flushed and then
 * renamed onto its final name, so a reader finds no half-written face under that name. Exports may
 * run side by side: temporary names are created exclusively, and a failed rename counts as success
 * if the target holds the same bytes by then.
 */
#include "export/export_font_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>

#include "platform/secure_random.hpp"
#include "util/fd_write.hpp"
#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

namespace ostrel::exporting {

namespace {

// True when `path` is a regular file whose bytes are exactly `bytes`.
bool holds_exactly(const std::filesystem::path& path, std::string_view bytes)
{
    std::error_code error;
    // Comparing sizes first avoids reading a file that cannot match, and rules out extra bytes
    // after the expected ones.
    if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) != bytes.size() ||
        error)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string chunk(64 * 1024, '\0');
    std::size_t at = 0;
    while (at < bytes.size()) {
        // The last chunk may be shorter: 100000 bytes are read as 65536 and 34464. A file that
        // shrinks meanwhile fails the read and counts as different.
        const auto want = std::min(chunk.size(), bytes.size() - at);
        if (!in.read(chunk.data(), static_cast<std::streamsize>(want)))
            return false;
        if (std::string_view(chunk.data(), want) != bytes.substr(at, want))
            return false;
        at += want;
    }
    return true;
}

Result<std::string> random_suffix()
{
    static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uint8_t random[6];
    OSTREL_TRY_VOID(platform::fill_secure_random(random));
    std::string suffix;
    for (std::uint8_t byte : random)
        suffix.push_back(kAlphabet[byte % kAlphabet.size()]);
    return suffix;
}

// Creates ".tmp" + 6 random characters in `folder` exclusively; a name taken already is tried
// again with other characters.
Result<std::pair<std::filesystem::path, int>> create_temporary(const std::filesystem::path& folder)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto path = folder / (".tmp" + OSTREL_TRY(random_suffix()));
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0)
            return std::pair{path, fd};
        // Only a taken name is worth another attempt; errors such as a full disk or a missing
        // permission end the loop at once.
        if (errno != EEXIST)
            return fail(os_error(errno));
    }
    return fail(os_error(EEXIST));
}

Result<void> write_face(const std::filesystem::path& folder, const std::filesystem::path& target,
                        std::string_view bytes)
{
    auto [temporary, raw_fd] = OSTREL_TRY(create_temporary(folder));
    std::error_code ignored;
    {
        // The inner block closes the descriptor before the rename.
        UniqueFd fd(raw_fd);
        auto written = write_all(fd.get(), bytes);
        // Flushing before the rename keeps a crash from leaving the final name on a file whose
        // data never reached the disk.
        if (written && ::fsync(fd.get()) != 0)
            written = fail(os_error(errno));
        if (!written) {
            std::filesystem::remove(temporary, ignored);
            return fail(written.error());
        }
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        // `errno` is saved first, because the removal and the comparison below may overwrite it.
        const int rename_error = errno;
        std::filesystem::remove(temporary, ignored);
        // Another export may have put the same face in place meanwhile.
        if (holds_exactly(target, bytes))
            return ok();
        return fail(os_error(rename_error));
    }
    return ok();
}

} // namespace

Result<std::filesystem::path> install_export_font_files(const std::filesystem::path& folder,
                                                        const ExportFontFamily& family)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return fail("Font dir error: ", os_error_text(error));
    // A failure stops at that face and leaves earlier ones installed; the next call finds them
    // complete and skips them.
    for (const auto& face : family.faces) {
        const auto target = folder / family.file_name(face);
        if (holds_exactly(target, face.bytes))
            continue;
        auto written = write_face(folder, target, face.bytes);
        if (!written)
            return fail("Font write error: ", written.error().message());
    }
    // The result is the path of the first face, so `family.faces` must not be empty.
    return folder / family.file_name(family.faces.front());
}

} // namespace ostrel::exporting

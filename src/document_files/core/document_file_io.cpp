/*
 * Puts the checks in front of the disk access. Functions that read or write content ask the write
 * guard about the path first; the reading ones then check the file type, and only after that are
 * the bytes touched. The probes for existence, folders and file info ask no guard and answer from
 * metadata. Only read_document_file changes the guard's state, which is why it alone takes the
 * guard without const.
 */
#include "document_files/core/document_file_io.hpp"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

#include "filesystem/atomic_write.hpp"
#include "filesystem/file_read.hpp"
#include "filesystem/scan/file_entry_build.hpp"
#include "filesystem/write_guard.hpp"
#include "util/os_error.hpp"
#include "util/utf8.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::document_files {

namespace {

std::filesystem::path as_path(std::string_view path) { return std::filesystem::path(std::string(path)); }

} // namespace

Result<void> refuse_special_file(const std::filesystem::path& path)
{
    struct stat info {};
    // stat follows links, so a link to a pipe is refused like the pipe itself.
    if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))
        return ok();
    return fail("Not a regular file: ", display_file_name(path_text(path)));
}

Result<std::string> read_document_file(WriteGuard& guard, std::string_view path_text)
{
    const std::filesystem::path path = as_path(path_text);
    if (guard.is_protected_app_path(path))
        return fail(kOwnFileRefusal);
    OSTREL_TRY_VOID(refuse_special_file(path));
    std::string text = OSTREL_TRY(read_file_bytes(path));
    if (!utf8::is_valid(text))
        return fail(kNotTextRefusal);
    // Reached only once the text has proved valid, so a failed read neither grants nor registers
    // the file. Registration also covers a file that may not be written.
    if (guard.is_write_allowed(path))
        guard.grant_file(path);
    guard.register_opened_file(path);
    return text;
}

Result<void> save_document_file(const WriteGuard& guard, std::string_view path_text, std::string_view bytes)
{
    const std::filesystem::path path = as_path(path_text);
    OSTREL_TRY_VOID(guard.check_write_allowed(path));
    auto written = atomic_write(path, bytes);
    if (!written) {
        // This stage is worded by write_failure_text; the others are reported with the system's
        // message alone.
        if (written.error().stage == AtomicWriteStage::NoFileName)
            return fail(write_failure_text(written.error()));
        return fail(written.error().system_message());
    }
    return ok();
}

Result<std::vector<std::uint8_t>> read_binary_file(const WriteGuard& guard, std::string_view path_text)
{
    const std::filesystem::path path = as_path(path_text);
    OSTREL_TRY_VOID(guard.check_read_allowed(path));
    OSTREL_TRY_VOID(refuse_special_file(path));
    return read_file_byte_vector(path);
}

Result<ParsedDocument> parse_document_file(const WriteGuard& guard, std::string_view path_text)
{
    const std::filesystem::path path = as_path(path_text);
    OSTREL_TRY_VOID(guard.check_read_allowed(path));
    OSTREL_TRY_VOID(refuse_special_file(path));
    return parse_document_at_path(path);
}

bool file_exists(std::string_view path_text)
{
    struct stat info {};
    // The copy supplies the terminating null that stat needs and a string_view does not promise. A
    // failure of any kind, such as a parent folder that may not be searched, reads as false.
    return ::stat(std::string(path_text).c_str(), &info) == 0;
}

Result<FileEntry> get_file_info(std::string_view path_text) { return build_file_entry(as_path(path_text)); }

Error no_such_file_error() { return os_error(ENOENT); }

std::vector<bool> check_paths_are_directories(const std::vector<std::string>& paths)
{
    std::vector<bool> answers;
    answers.reserve(paths.size());
    for (const std::string& path : paths) {
        struct stat info {};
        // The mode is looked at only when stat succeeded; a missing path gives false and keeps its
        // place in the answers.
        answers.push_back(::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
    }
    return answers;
}

} // namespace ostrel::document_files

#include "updater/package_install.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "convert/office_xml/zip_library.hpp"
#include "convert/office_xml/zip_package.hpp"
#include "util/fd_write.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

namespace ostrel::updater {

namespace {

namespace fs = std::filesystem;

// Shared folders of the system: replacing one would take every other program in it along.
const char* const kSharedFolders[] = {"/",         "/bin",     "/sbin",      "/usr",      "/usr/bin",
                                      "/usr/sbin", "/usr/lib", "/usr/local", "/usr/local/bin", "/opt",
                                      "/lib",      "/lib64",   "/usr/lib64", "/etc",      "/home"};

auto install_logger() { return log::get("ostrel_lib::updater"); }

Unexpected cannot_change(const fs::path& folder, const char* which, int error_number)
{
    return fail(which, folder.string(), " cannot be changed by this user (", os_error_text(error_number),
                "); update the program as the folder's owner or download the new version manually.");
}

constexpr const char* kProgramFolder = "The program's folder ";
constexpr const char* kParentFolder = "The folder that holds the program's folder, ";

// Removes the unpacked folder unless it was put in place.
class UnpackedFolder {
public:
    explicit UnpackedFolder(fs::path path) : m_path(std::move(path)) {}
    ~UnpackedFolder()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    UnpackedFolder(const UnpackedFolder&) = delete;
    UnpackedFolder& operator=(const UnpackedFolder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// The entry's name as a relative path inside the new folder; an error for a name that could reach
// outside it.
Result<fs::path> entry_path(const std::string& name)
{
    auto refused = [&] { return fail("The update package holds an entry with an unsafe name: \"", name, "\"."); };
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return refused();
    fs::path relative;
    std::size_t start = 0;
    while (start < name.size()) {
        auto end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        std::string step = name.substr(start, end - start);
        if (step == "..")
            return refused();
        if (!step.empty() && step != ".")
            relative /= step;
        start = end + 1;
    }
    if (relative.empty())
        return refused();
    return relative;
}

Result<void> unpack_file(const convert::ZipPackage& archive, std::uint64_t index, const fs::path& target, mode_t mode)
{
    auto entry = archive.open_index(index);
    if (!entry.file)
        return fail("The update package's entry ", target.filename().string(), " cannot be read.");
    UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (fd.get() < 0)
        return fail("The update could not be unpacked: ", target.string(), ": ", os_error_text(errno));
    const auto* library = entry.file.get_deleter().library;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const zip_int64_t got = library->fread(entry.file.get(), buffer.data(), buffer.size());
        if (got < 0)
            return fail("The update package is damaged: its entry ", target.filename().string(), " cannot be read.");
        if (got == 0)
            break;
        if (auto written = write_all(fd.get(), std::string_view(buffer.data(), static_cast<std::size_t>(got))); !written)
            return fail("The update could not be unpacked: ", written.error().message());
    }
    if (::fchmod(fd.get(), mode) != 0)
        return fail("The update could not be unpacked: ", os_error_text(errno));
    return ok();
}

Result<void> unpack_package(const fs::path& package, const fs::path& into)
{
    auto archive = convert::ZipPackage::open(package);
    if (!archive)
        return fail("The update package cannot be opened: ", archive.error().message());
    const std::uint64_t count = archive->entry_count();
    for (std::uint64_t index = 0; index < count; ++index) {
        auto info = archive->entry_info(index);
        if (!info)
            return fail("The update package is damaged: entry ", index, " cannot be read.");
        const fs::path relative = OSTREL_TRY(entry_path(info->name));
        const fs::path target = into / relative;
        const mode_t type = info->unix_mode ? (*info->unix_mode & S_IFMT) : 0;
        const bool folder = info->name.ends_with('/') || type == S_IFDIR;
        if (type != 0 && type != S_IFDIR && type != S_IFREG)
            return fail("The update package holds \"", info->name, "\", which is neither a file nor a folder.");
        std::error_code error;
        fs::create_directories(folder ? target : target.parent_path(), error);
        if (error)
            return fail("The update could not be unpacked: ", target.string(), ": ", os_error_text(error));
        if (folder)
            continue;
        // Only the owner may change the installed program: a package entry that others may write
        // (0777) would let any local account replace the program the user runs next.
        mode_t mode = info->unix_mode ? (*info->unix_mode & 0755) : 0644;
        OSTREL_TRY_VOID(unpack_file(*archive, index, target, mode | S_IRUSR | S_IWUSR));
    }
    return ok();
}

// Puts `fresh` at `folder` and the old folder at `fresh`, at once where the file system can.
Result<void> exchange_folders(const fs::path& fresh, const fs::path& folder)
{
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) == 0)
        return ok();
    if (errno != EINVAL && errno != ENOSYS)
        return fail("The new version could not be put in place: ", os_error_text(errno));
    const fs::path old = fs::path(fresh.string() + ".old");
    if (::rename(folder.c_str(), old.c_str()) != 0)
        return fail("The new version could not be put in place: ", os_error_text(errno));
    if (::rename(fresh.c_str(), folder.c_str()) != 0) {
        int cause = errno;
        ::rename(old.c_str(), folder.c_str());
        return fail("The new version could not be put in place: ", os_error_text(cause));
    }
    if (::rename(old.c_str(), fresh.c_str()) != 0) {
        std::error_code ignored;
        fs::remove_all(old, ignored);
    }
    return ok();
}

} // namespace

Result<void> install_update_package(const fs::path& package, const fs::path& program_folder, const std::string& program_name)
{
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(program_folder, error);
    if (error || !fs::is_directory(folder, error))
        return fail("The program's folder ", program_folder.string(), " cannot be found.");
    for (const char* shared : kSharedFolders)
        if (folder == fs::path(shared))
            return fail("The program runs from the shared folder ", folder.string(),
                        "; install the new version with the system's package manager instead.");
    const fs::path parent = folder.parent_path();
    if (::access(folder.c_str(), W_OK) != 0)
        return cannot_change(folder, kProgramFolder, errno);
    if (::access(parent.c_str(), W_OK) != 0)
        return cannot_change(parent, kParentFolder, errno);

    std::string pattern = (parent / str_cat(".", folder.filename().string(), ".update-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return cannot_change(parent, kParentFolder, errno);
    UnpackedFolder unpacked{fs::path(pattern)};
    if (::chmod(unpacked.path().c_str(), 0755) != 0)
        return cannot_change(parent, kParentFolder, errno);
    OSTREL_TRY_VOID(unpack_package(package, unpacked.path()));
    const fs::path program = unpacked.path() / program_name;
    if (!fs::is_regular_file(program, error))
        return fail("The update package does not hold the program ", program_name, "; it was not installed.");
    fs::permissions(program, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, error);
    UniqueFd folder_fd(::open(unpacked.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder_fd.get() >= 0 && ::syncfs(folder_fd.get()) != 0)
        return fail("The update could not be unpacked: ", os_error_text(errno));

    OSTREL_TRY_VOID(exchange_folders(unpacked.path(), folder));
    install_logger()->info("[updater] installed the new version in {}", folder.string());
    return ok(); // the old program, now at the unpacked folder's name, goes with it
}

} // namespace ostrel::updater

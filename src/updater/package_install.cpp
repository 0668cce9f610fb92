#include "updater/package_install.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <vector>

#include "convert/office_xml/zip_library.hpp"
#include "convert/office_xml/zip_package.hpp"
#include "updater/installed_files.hpp"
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

// The modules the program opens beside itself. One that is there now must come in the package:
// the new program would otherwise open the old version's module, built against other code.
const char* const kProgramModules[] = {"ostrel-window.so", "ostrel-bridge.so", "ostrel-pdf-import.so",
                                       "ostrel-pdf-render.so", "ostrel-pdf-export.so"};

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
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos || name.find('\0') != std::string::npos ||
        name.find_first_of("\r\n") != std::string::npos)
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

Result<std::set<fs::path>> unpack_package(const fs::path& package, const fs::path& into)
{
    auto archive = convert::ZipPackage::open(package);
    if (!archive)
        return fail("The update package cannot be opened: ", archive.error().message());
    const std::uint64_t count = archive->entry_count();
    std::set<fs::path> files;
    for (std::uint64_t index = 0; index < count; ++index) {
        auto info = archive->entry_info(index);
        if (!info)
            return fail("The update package is damaged: entry ", index, " cannot be read.");
        const fs::path relative = OSTREL_TRY(entry_path(info->name));
        if (is_update_bookkeeping(relative))
            return fail("The update package holds an entry with an unsafe name: \"", info->name, "\".");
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
        files.insert(relative);
    }
    return files;
}

// The files put in place so far, and how to put the old ones back. Every file the package
// holds replaces its namesake with one rename, so that the folder holds the old file or the new
// one at every moment; the old one is first linked into the previous version's folder, where it
// stays until the new program starts. A file the last update installed and this package lacks
// moves there too. Until commit(), the destructor puts everything back as it was.
class FileSwaps {
public:
    FileSwaps(fs::path folder, fs::path unpacked)
        : m_folder(std::move(folder)), m_unpacked(std::move(unpacked)), m_previous(m_folder / kPreviousVersionName)
    {
    }
    ~FileSwaps()
    {
        if (!m_committed)
            roll_back();
    }
    FileSwaps(const FileSwaps&) = delete;
    FileSwaps& operator=(const FileSwaps&) = delete;

    Result<void> start()
    {
        std::error_code error;
        fs::remove_all(m_previous, error); // an update installed earlier, its program not started since
        if (!error)
            fs::create_directory(m_previous, error);
        if (error)
            return fail("The new version could not be put in place: ", os_error_text(error));
        return ok();
    }

    Result<void> put_in_place(const fs::path& relative)
    {
        const fs::path target = m_folder / relative;
        std::error_code error;
        const auto status = fs::symlink_status(target, error);
        const bool had_old = fs::exists(status);
        if (had_old && !fs::is_regular_file(status))
            return fail("The new version could not be put in place: ", target.string(), " is not a file.");
        OSTREL_TRY_VOID(make_parent_folders(relative));
        if (had_old)
            OSTREL_TRY_VOID(keep_old(relative));
        if (::rename((m_unpacked / relative).c_str(), target.c_str()) != 0)
            return fail("The new version could not be put in place: ", target.string(), ": ", os_error_text(errno));
        m_done.push_back({relative, had_old ? Done::Replaced : Done::Added});
        return ok();
    }

    Result<void> remove_old(const fs::path& relative)
    {
        std::error_code error;
        if (!fs::is_regular_file(fs::symlink_status(m_folder / relative, error)))
            return ok(); // gone already, or no longer a file of ours
        OSTREL_TRY_VOID(keep_old(relative));
        if (::unlink((m_folder / relative).c_str()) != 0)
            return fail("The old version's file ", relative.string(), " could not be removed: ", os_error_text(errno));
        m_done.push_back({relative, Done::Removed});
        return ok();
    }

    void commit() { m_committed = true; }

private:
    enum class Done { Added, Replaced, Removed };
    struct Step {
        fs::path relative;
        Done done;
    };

    Result<void> make_parent_folders(const fs::path& relative)
    {
        fs::path folder = m_folder;
        for (const auto& step : relative.parent_path()) {
            folder /= step;
            std::error_code error;
            if (fs::create_directory(folder, error))
                m_made_folders.push_back(folder);
            else if (error || !fs::is_directory(fs::symlink_status(folder, error)))
                return fail("The new version could not be put in place: ", folder.string(), " is not a folder.");
        }
        return ok();
    }

    // A second name for the old file in the previous version's folder.
    Result<void> keep_old(const fs::path& relative)
    {
        const fs::path kept = m_previous / relative;
        std::error_code error;
        fs::create_directories(kept.parent_path(), error);
        if (error || ::link((m_folder / relative).c_str(), kept.c_str()) != 0)
            return fail("The old version's file ", relative.string(), " could not be kept: ",
                        error ? os_error_text(error) : os_error_text(errno));
        return ok();
    }

    void roll_back()
    {
        for (auto step = m_done.rbegin(); step != m_done.rend(); ++step) {
            const fs::path target = m_folder / step->relative;
            if (step->done == Done::Added)
                ::unlink(target.c_str());
            else
                ::rename((m_previous / step->relative).c_str(), target.c_str());
        }
        for (auto folder = m_made_folders.rbegin(); folder != m_made_folders.rend(); ++folder)
            ::rmdir(folder->c_str());
        std::error_code ignored;
        fs::remove_all(m_previous, ignored);
    }

    fs::path m_folder;
    fs::path m_unpacked;
    fs::path m_previous;
    std::vector<Step> m_done;
    std::vector<fs::path> m_made_folders;
    bool m_committed = false;
};

// Refuses a package without a file the program needs to start: the program itself, and each
// module that sits beside the program now.
Result<void> check_needed_files(const fs::path& folder, const std::set<fs::path>& files, const std::string& program_name)
{
    if (!files.contains(program_name))
        return fail("The update package does not hold the program ", program_name, "; it was not installed.");
    for (const char* module : kProgramModules) {
        std::error_code error;
        if (fs::exists(folder / module, error) && !files.contains(module))
            return fail("The update package does not hold ", module, ", which the program needs to start; it was not installed.");
    }
    return ok();
}

Result<void> sync_folder(const fs::path& folder)
{
    UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder_fd.get() >= 0 && ::syncfs(folder_fd.get()) != 0)
        return fail("The update could not be unpacked: ", os_error_text(errno));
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
    if (::access(folder.c_str(), W_OK) != 0)
        return cannot_change(folder, kProgramFolder, errno);

    // Unpacked inside the program's folder: on its file system, so that each file moves into
    // place with one rename.
    std::string pattern = (folder / str_cat(kUnpackedPrefix, "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return cannot_change(folder, kProgramFolder, errno);
    UnpackedFolder unpacked{fs::path(pattern)};
    const std::set<fs::path> files = OSTREL_TRY(unpack_package(package, unpacked.path()));
    OSTREL_TRY_VOID(check_needed_files(folder, files, program_name));
    fs::permissions(unpacked.path() / program_name, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, error);
    OSTREL_TRY_VOID(sync_folder(unpacked.path()));

    FileSwaps swaps(folder, unpacked.path());
    OSTREL_TRY_VOID(swaps.start());
    for (const fs::path& file : files)
        OSTREL_TRY_VOID(swaps.put_in_place(file));
    // Only files the last update installed itself go: a file of the user's, or one the program
    // was shipped with that no package holds, stays.
    for (const fs::path& file : read_installed_files(folder))
        if (!files.contains(file))
            OSTREL_TRY_VOID(swaps.remove_old(file));
    OSTREL_TRY_VOID(write_installed_files(folder, files));
    OSTREL_TRY_VOID(sync_folder(folder));
    swaps.commit();
    install_logger()->info("[updater] installed the new version in {}", folder.string());
    return ok();
}

} // namespace ostrel::updater

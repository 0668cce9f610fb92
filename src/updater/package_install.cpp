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
#include "updater/install_plan.hpp"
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

bool is_shared_system_folder(const fs::path& folder)
{
    for (const char* shared : kSharedFolders)
        if (folder == fs::path(shared))
            return true;
    return false;
}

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

// Removes the unpacked folder unless the install's plan took it over.
class UnpackedFolder {
public:
    explicit UnpackedFolder(fs::path path) : m_path(std::move(path)) {}
    ~UnpackedFolder()
    {
        std::error_code ignored;
        if (!m_released)
            fs::remove_all(m_path, ignored);
    }
    void release() { m_released = true; }
    UnpackedFolder(const UnpackedFolder&) = delete;
    UnpackedFolder& operator=(const UnpackedFolder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
    bool m_released = false;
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

// The plan of putting `files` (unpacked into `unpacked`) in place over `folder`: the folders they
// go into that are missing, each file but the program over its namesake or where none is, each
// file the last update installed that they lack removed (only those: a file of the user's, or one
// the program was shipped with that no package holds, stays), and the program last. A file whose
// namesake is not a file is refused.
Result<InstallPlan> plan_install(const fs::path& folder, const fs::path& unpacked, const std::set<fs::path>& files,
                                 const std::string& program_name)
{
    InstallPlan plan;
    plan.unpacked = unpacked.filename().string();
    plan.program = program_name;
    std::set<fs::path> planned_folders;
    for (const fs::path& file : files) {
        fs::path parent;
        for (const auto& part : file.parent_path()) {
            parent /= part;
            std::error_code error;
            if (!fs::exists(fs::symlink_status(folder / parent, error)) && planned_folders.insert(parent).second)
                plan.steps.push_back({InstallStep::Kind::MakeFolder, parent});
        }
    }
    auto put = [&](const fs::path& file) -> Result<void> {
        const fs::path target = folder / file;
        std::error_code error;
        const auto status = fs::symlink_status(target, error);
        if (fs::exists(status) && !fs::is_regular_file(status))
            return fail("The new version could not be put in place: ", target.string(), " is not a file.");
        plan.steps.push_back({fs::exists(status) ? InstallStep::Kind::Replace : InstallStep::Kind::Add, file});
        return ok();
    };
    for (const fs::path& file : files)
        if (file != plan.program)
            OSTREL_TRY_VOID(put(file));
    for (const fs::path& file : read_installed_files(folder))
        if (!files.contains(file))
            plan.steps.push_back({InstallStep::Kind::Remove, file});
    OSTREL_TRY_VOID(put(plan.program));
    return plan;
}

// Empties the previous version's folder (what it holds is of a version installed whole) for the
// old copies of this install.
Result<void> empty_previous_version(const fs::path& folder)
{
    const fs::path previous = folder / kPreviousVersionName;
    std::error_code error;
    fs::remove_all(previous, error);
    if (!error)
        fs::create_directory(previous, error);
    if (error)
        return fail("The new version could not be put in place: ", os_error_text(error));
    return ok();
}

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

Result<void> install_update_package(const fs::path& package, const fs::path& program_folder, const std::string& program_name,
                                    const StepTaken& taken)
{
    auto step_taken = [&] {
        if (taken)
            taken();
    };
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(program_folder, error);
    if (error || !fs::is_directory(folder, error))
        return fail("The program's folder ", program_folder.string(), " cannot be found.");
    if (is_shared_system_folder(folder))
        return fail("The program runs from the shared folder ", folder.string(),
                    "; install the new version with the system's package manager instead.");
    if (::access(folder.c_str(), W_OK) != 0)
        return cannot_change(folder, kProgramFolder, errno);
    const auto lock = FolderLock::try_take(folder);
    if (!lock)
        return fail("Another copy of the program is changing its folder ", folder.string(),
                    "; try again once it has finished.");
    // An install cut off before, that the start of this program could not finish.
    if (fs::exists(folder / kInstallPlanName, error))
        return fail("An earlier update of the program in ", folder.string(),
                    " was cut off and could not be finished; download the new version manually.");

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
    step_taken();

    const InstallPlan plan = OSTREL_TRY(plan_install(folder, unpacked.path(), files, program_name));
    OSTREL_TRY_VOID(empty_previous_version(folder));
    step_taken();
    OSTREL_TRY_VOID(write_install_plan(folder, plan));
    unpacked.release(); // the plan's now: its steps end with its removal
    step_taken();
    if (auto completed = complete_install(folder, plan, taken); !completed) {
        if (auto marked = mark_rolling_back(folder); !marked)
            install_logger()->warn("[updater] the update's plan could not be marked as rolling back: {}",
                                   marked.error().message());
        roll_back_install(folder, plan);
        return fail(completed.error());
    }
    install_logger()->info("[updater] installed the new version in {}", folder.string());
    return ok();
}

void finish_interrupted_update(const fs::path& program_folder)
{
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(program_folder, error);
    if (error || is_shared_system_folder(folder) || ::access(folder.c_str(), W_OK) != 0)
        return; // no update changes such a folder
    finish_interrupted_install(folder);
}

} // namespace ostrel::updater

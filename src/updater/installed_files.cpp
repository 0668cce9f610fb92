#include "updater/installed_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "updater/install_plan.hpp"
#include "util/fd_write.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

namespace ostrel::updater {

namespace fs = std::filesystem;

bool stays_inside(const fs::path& relative)
{
    if (relative.empty() || relative.is_absolute())
        return false;
    for (const auto& step : relative)
        if (step == ".." || step == ".")
            return false;
    return true;
}

namespace {

fs::path new_list_path(const fs::path& folder)
{
    return folder / (std::string(kInstalledFilesName) + ".new");
}

// The files named by the list at `path`.
std::set<fs::path> read_list(const fs::path& path)
{
    std::set<fs::path> files;
    std::ifstream list(path);
    for (std::string line; std::getline(list, line);) {
        const fs::path relative(line);
        if (stays_inside(relative) && !is_update_bookkeeping(relative))
            files.insert(relative);
    }
    return files;
}

} // namespace

std::set<fs::path> read_installed_files(const fs::path& folder)
{
    return read_list(folder / kInstalledFilesName);
}

Result<void> write_new_installed_files(const fs::path& folder, const std::set<fs::path>& files)
{
    std::string text;
    for (const fs::path& file : files)
        text += file.string() + "\n";
    const fs::path temporary = new_list_path(folder);
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0)
        return fail("The list of the program's files could not be written: ", os_error_text(errno));
    if (auto written = write_all(fd.get(), text); !written)
        return fail("The list of the program's files could not be written: ", written.error().message());
    if (::fsync(fd.get()) != 0)
        return fail("The list of the program's files could not be written: ", os_error_text(errno));
    return ok();
}

Result<void> take_new_installed_files(const fs::path& folder)
{
    const fs::path temporary = new_list_path(folder);
    if (::rename(temporary.c_str(), (folder / kInstalledFilesName).c_str()) != 0 && errno != ENOENT)
        return fail("The list of the program's files could not be written: ", os_error_text(errno));
    return ok();
}

void drop_new_installed_files(const fs::path& folder)
{
    ::unlink(new_list_path(folder).c_str());
}

bool new_installed_files_in_place(const fs::path& folder)
{
    const fs::path list = new_list_path(folder);
    std::error_code error;
    if (!fs::is_regular_file(list, error))
        return false;
    for (const fs::path& file : read_list(list))
        if (!fs::is_regular_file(fs::symlink_status(folder / file, error)))
            return false;
    return true;
}

void remove_previous_version(const fs::path& folder)
{
    const auto lock = FolderLock::try_take(folder);
    if (!lock || fs::exists(folder / kInstallPlanName))
        return;
    const fs::path previous = folder / kPreviousVersionName;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(previous, error)))
        return;
    fs::remove_all(previous, error);
    if (error)
        log::get("ostrel_lib::updater")->warn("[updater] could not remove {}: {}", previous.string(), error.message());
}

bool is_update_bookkeeping(const fs::path& relative)
{
    const std::string first = relative.begin() == relative.end() ? std::string() : relative.begin()->string();
    return first == kInstalledFilesName || first == std::string(kInstalledFilesName) + ".new" ||
           first == kPreviousVersionName || first.starts_with(kUnpackedPrefix) || first.starts_with(kInstallPlanName);
}

} // namespace ostrel::updater

#include "updater/installed_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "util/fd_write.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

namespace ostrel::updater {

namespace fs = std::filesystem;

namespace {

bool stays_inside(const fs::path& relative)
{
    if (relative.empty() || relative.is_absolute())
        return false;
    for (const auto& step : relative)
        if (step == ".." || step == ".")
            return false;
    return true;
}

} // namespace

std::set<fs::path> read_installed_files(const fs::path& folder)
{
    std::set<fs::path> files;
    std::ifstream list(folder / kInstalledFilesName);
    for (std::string line; std::getline(list, line);) {
        const fs::path relative(line);
        if (stays_inside(relative) && !is_update_bookkeeping(relative))
            files.insert(relative);
    }
    return files;
}

Result<void> write_installed_files(const fs::path& folder, const std::set<fs::path>& files)
{
    std::string text;
    for (const fs::path& file : files)
        text += file.string() + "\n";
    const fs::path target = folder / kInstalledFilesName;
    const fs::path temporary = folder / (std::string(kInstalledFilesName) + ".new");
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0)
        return fail("The list of the program's files could not be written: ", os_error_text(errno));
    if (auto written = write_all(fd.get(), text); !written)
        return fail("The list of the program's files could not be written: ", written.error().message());
    if (::fsync(fd.get()) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) {
        const int cause = errno;
        ::unlink(temporary.c_str());
        return fail("The list of the program's files could not be written: ", os_error_text(cause));
    }
    return ok();
}

void remove_previous_version(const fs::path& folder)
{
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
           first == kPreviousVersionName || first.starts_with(kUnpackedPrefix);
}

} // namespace ostrel::updater

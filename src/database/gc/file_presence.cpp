#include "database/gc/file_presence.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

namespace ostrel {

bool is_deleted_file(const std::string& path)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0)
        return false;
    if (errno != ENOENT && errno != ENOTDIR)
        return false;

    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty() || parent == std::filesystem::path(path))
        return false;
    if (stat(parent.c_str(), &status) == 0)
        return true;
    // The parent exists but is not a folder: the path can never name a file again.
    return errno == ENOTDIR;
}

} // namespace ostrel

/*
 * Picks the first of two candidate folders that can be made or passes the checks: one in the
 * runtime folder, then one in the temporary folder that carries the user id in its name. Both go
 * through the same create-then-inspect step, and the caller gets an error only when neither is
 * usable.
 */
#include "platform/private_temp_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace ostrel::platform {

namespace {

std::string errno_text(int error) { return std::strerror(error); }

// Makes `folder` (0700) or checks the one that exists: a real folder owned by this user that
// nobody else may enter.
Result<std::filesystem::path> private_folder(const std::filesystem::path& folder)
{
    bool created = ::mkdir(folder.c_str(), 0700) == 0;
    // EEXIST is no failure here: the existing entry goes on to the checks below.
    if (!created && errno != EEXIST)
        return fail("cannot create ", folder.string(), ": ", errno_text(errno));
    // mkdir's mode is reduced by the umask, which could take away even the owner's bits; chmod
    // sets the full 0700.
    if (created)
        ::chmod(folder.c_str(), 0700);
    struct stat status {};
    // lstat does not follow a link, so a link to a folder fails the S_ISDIR test.
    if (::lstat(folder.c_str(), &status) != 0)
        return fail("cannot inspect ", folder.string(), ": ", errno_text(errno));
    if (!S_ISDIR(status.st_mode))
        return fail(folder.string(), " is not a folder");
    if (status.st_uid != ::getuid())
        return fail(folder.string(), " belongs to another user");
    // Mode 0750 leaves 050 under this mask and is refused; 0700 leaves 0.
    if ((status.st_mode & 077) != 0)
        return fail(folder.string(), " is open to other users");
    return folder;
}

std::optional<std::filesystem::path> absolute_env_folder(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    std::filesystem::path folder(value);
    // A relative value would depend on the current directory, so it counts as unset.
    if (!folder.is_absolute())
        return std::nullopt;
    return folder;
}

} // namespace

Result<std::filesystem::path> private_temp_folder()
{
    std::string reasons;
    if (auto runtime = absolute_env_folder("XDG_RUNTIME_DIR")) {
        auto folder = private_folder(*runtime / "ostrel");
        if (folder)
            return folder;
        // Kept so that, if the second folder fails too, the error gives both reasons, joined by ";
        // ".
        reasons = folder.error().message();
    }
    auto temp = absolute_env_folder("TMPDIR").value_or(std::filesystem::path("/tmp"));
    auto folder = private_folder(temp / str_cat("ostrel-", ::getuid()));
    if (folder)
        return folder;
    return fail(reasons.empty() ? folder.error().message() : str_cat(reasons, "; ", folder.error().message()));
}

} // namespace ostrel::platform

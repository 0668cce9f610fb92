/*
 * Finds the sqlite-vec shared library, loads it and hands its entry point to SQLite as an
 * automatic extension. The candidate paths are tried in order, and the first that is a regular
 * file decides the outcome. A mutex and a flag around the work keep it to one success per process.
 */
#include "database/vector_extension.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "database/log_targets.hpp"
#include "util/log.hpp"
#include "sqlite3.h"

namespace ostrel {

namespace {

using ExtensionEntry = int (*)(sqlite3*, char**, const sqlite3_api_routines*);

constexpr const char* k_library_name = "vec0.so";
constexpr const char* k_entry_point = "sqlite3_vec_init";

std::vector<std::filesystem::path> library_candidates()
{
    std::vector<std::filesystem::path> candidates;
    std::error_code error;
    // On Linux this link names the running binary, so the search does not depend on the working
    // directory. If it cannot be read, this candidate is left out.
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        candidates.push_back(executable.parent_path() / k_library_name);
#ifdef OSTREL_VEC0_PATH
    candidates.emplace_back(OSTREL_VEC0_PATH);
#endif
    return candidates;
}

Result<void> load_and_register()
{
    std::string tried;
    for (const auto& candidate : library_candidates()) {
        std::error_code error;
        // The overload with an error code does not throw; a path that cannot be examined counts as
        // not found.
        if (!std::filesystem::is_regular_file(candidate, error)) {
            tried += tried.empty() ? candidate.string() : ", " + candidate.string();
            continue;
        }
        // RTLD_LOCAL: the library exports many small helpers (array_init, bitmap_new, ...) that must
        // not stand in for anyone else's. The handle is kept for the life of the process.
        void* library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        // A file that exists but does not load ends the search; later candidates are not tried.
        if (library == nullptr)
            return fail("could not load sqlite-vec: ", dlerror());
        void* entry = dlsym(library, k_entry_point);
        if (entry == nullptr)
            return fail("could not load sqlite-vec: ", candidate, " has no ", k_entry_point);
        // SQLite declares the parameter as a function without arguments but calls it with the
        // three of `ExtensionEntry`, hence the cast.
        int rc = sqlite3_auto_extension(reinterpret_cast<void (*)()>(reinterpret_cast<ExtensionEntry>(entry)));
        if (rc != SQLITE_OK)
            return fail("could not register sqlite-vec: ", sqlite3_errstr(rc));
        log::get(k_database_log_target)->debug("sqlite-vec registered from {}", candidate.string());
        return ok();
    }
    return fail("could not load sqlite-vec: ", k_library_name, " not found (looked at ", tried, ")");
}

} // namespace

Result<void> register_vector_extension()
{
    static std::mutex mutex;
    static bool registered = false;
    std::lock_guard guard(mutex);
    if (registered)
        return ok();
    // A failure returns before the flag is set, so a later call tries again.
    OSTREL_TRY_VOID(load_and_register());
    registered = true;
    return ok();
}

} // namespace ostrel

/*
 * Finds a module's file, loads it and looks up its entry point. The candidates are tried in order,
 * and only a missing file moves the search on to the next. A file that exists but does not load,
 * or lacks the entry, ends it with that error, so a broken module beside the program is not hidden
 * by the build's copy.
 */
#include "shell/program_module.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <vector>

#include "util/log.hpp"

namespace ostrel {

namespace {

std::vector<std::filesystem::path> module_candidates(const char* file_name, const char* built_path)
{
    std::vector<std::filesystem::path> candidates;
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without the link only `built_path` is left, and with that null too the list is empty.
    if (!error)
        candidates.push_back(executable.parent_path() / file_name);
    if (built_path != nullptr)
        candidates.emplace_back(built_path);
    return candidates;
}

} // namespace

Result<void*> open_program_module(const std::string& what, const char* file_name, const char* built_path,
                                  const char* entry, ModuleBinding binding)
{
    std::string tried;
    for (const auto& candidate : module_candidates(file_name, built_path)) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(candidate, error)) {
            // Gathers the paths for the final message, as "/a/m.so, /b/m.so".
            tried += tried.empty() ? candidate.string() : ", " + candidate.string();
            continue;
        }
        // The module's own references to the program (the App, logging) are bound to the program's
        // definitions, which the program exports for it.
        void* module =
            dlopen(candidate.c_str(), (binding == ModuleBinding::Whole ? RTLD_NOW : RTLD_LAZY) | RTLD_LOCAL);
        if (module == nullptr)
            return fail("could not load ", what, ": ", dlerror());
        void* found = dlsym(module, entry);
        if (found == nullptr)
            return fail("could not load ", what, ": ", candidate.string(), " has no ", entry);
        log::get("ostrel_lib::shell")->debug("{} loaded from {}", what, candidate.string());
        return found;
    }
    return fail("could not load ", what, ": ", file_name, " not found (looked at ", tried, ")");
}

} // namespace ostrel

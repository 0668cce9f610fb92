#include "shell/app_window.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include "util/log.hpp"

namespace ostrel {

namespace {

constexpr const char* kModuleName = "ostrel-window.so";

std::vector<std::filesystem::path> module_candidates()
{
    std::vector<std::filesystem::path> candidates;
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        candidates.push_back(executable.parent_path() / kModuleName);
#ifdef OSTREL_WINDOW_MODULE_PATH
    candidates.emplace_back(OSTREL_WINDOW_MODULE_PATH);
#endif
    return candidates;
}

Result<WindowToolkit*> open_module()
{
    using Entry = WindowToolkit* (*)();
    std::string tried;
    for (const auto& candidate : module_candidates()) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(candidate, error)) {
            tried += tried.empty() ? candidate.string() : ", " + candidate.string();
            continue;
        }
        // The module's own references to the program (the App, logging) are bound to the program's
        // definitions, which the program exports for it. The handle is kept for the process's life.
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr)
            return fail("could not load the window: ", dlerror());
        auto entry = reinterpret_cast<Entry>(dlsym(module, kWindowToolkitEntry));
        if (entry == nullptr)
            return fail("could not load the window: ", candidate.string(), " has no ", kWindowToolkitEntry);
        log::get("ostrel_lib::shell")->debug("window module loaded from {}", candidate.string());
        return entry();
    }
    return fail("could not load the window: ", kModuleName, " not found (looked at ", tried, ")");
}

} // namespace

Result<WindowToolkit*> load_window_toolkit()
{
    static std::once_flag once;
    static Result<WindowToolkit*> loaded = fail("could not load the window");
    std::call_once(once, [] { loaded = open_module(); });
    return loaded;
}

} // namespace ostrel

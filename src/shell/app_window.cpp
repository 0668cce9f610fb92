#include "shell/app_window.hpp"

#include <mutex>

#include "shell/program_module.hpp"

namespace ostrel {

namespace {

#ifdef OSTREL_WINDOW_MODULE_PATH
constexpr const char* kBuiltPath = OSTREL_WINDOW_MODULE_PATH;
#else
constexpr const char* kBuiltPath = nullptr;
#endif

Result<WindowToolkit*> open_module()
{
    using Entry = WindowToolkit* (*)();
    auto entry = OSTREL_TRY(open_program_module("the window", "ostrel-window.so", kBuiltPath, kWindowToolkitEntry));
    return reinterpret_cast<Entry>(entry)();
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

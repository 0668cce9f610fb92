/*
 * Loads the window's module by its file name, the build's own path for it (null when the build
 * defines none) and its entry point.
 */
#include "shell/app_window.hpp"

#include "shell/program_module.hpp"

namespace ostrel {

namespace {

#ifdef OSTREL_WINDOW_MODULE_PATH
constexpr const char* kBuiltPath = OSTREL_WINDOW_MODULE_PATH;
#else
constexpr const char* kBuiltPath = nullptr;
#endif

} // namespace

Result<WindowToolkit*> load_window_toolkit()
{
    return load_program_module<WindowToolkit>("the window", "ostrel-window.so", kBuiltPath, kWindowToolkitEntry);
}

} // namespace ostrel

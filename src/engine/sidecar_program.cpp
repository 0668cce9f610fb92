/*
 * Gives the server's path and extra arguments, asking the app's services afresh on each call so
 * that a registered `SidecarProgram` wins over the default.
 */
#include "engine/sidecar_program.hpp"

#include "platform/process_table.hpp"
#include "shell/app.hpp"

namespace ostrel::engine {

Result<std::filesystem::path> sidecar_program_path(App& app)
{
    if (auto configured = app.services().try_get<SidecarProgram>())
        return configured->path;
    auto executable = platform::current_executable();
    if (!executable)
        return fail("the program's own path cannot be read from /proc/self/exe");
    // Only the path is built; whether a file exists there is not checked here.
    return executable->parent_path() / "llama-server";
}

std::vector<std::string> sidecar_extra_arguments(App& app)
{
    if (auto configured = app.services().try_get<SidecarProgram>())
        return configured->extra_arguments;
    return {};
}

} // namespace ostrel::engine

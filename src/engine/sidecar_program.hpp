#pragma once

// Which llama-server executable the engines start: the one beside the running program (the build
// puts it there), unless a `SidecarProgram` is registered as a shared service before (the test
// programs, which do not lie beside it, name the build's copy that way).

#include <filesystem>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace ostrel {

class App;

namespace engine {

struct SidecarProgram {
    std::filesystem::path path;
    // Put after the engine's own arguments. Tests give the server one thread: on a machine busy
    // with parallel builds and tests, one spinning thread per core makes every request take
    // seconds.
    std::vector<std::string> extra_arguments;
};

// The extra arguments of a registered `SidecarProgram`, none otherwise.
std::vector<std::string> sidecar_extra_arguments(App& app);

// The executable's path. Fails when the running program's own path cannot be told.
Result<std::filesystem::path> sidecar_program_path(App& app);

} // namespace engine
} // namespace ostrel

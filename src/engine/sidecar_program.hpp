#pragma once

// Which llama-server executable the engines start: the one beside the running program (the build
// puts it there), unless a `SidecarProgram` is registered as a shared service before (the test
// programs, which do not lie beside it, name the build's copy that way).

#include <filesystem>

#include "util/result.hpp"

namespace ostrel {

class App;

namespace engine {

struct SidecarProgram {
    std::filesystem::path path;
};

// The executable's path. Fails when the running program's own path cannot be told.
Result<std::filesystem::path> sidecar_program_path(App& app);

} // namespace engine
} // namespace ostrel

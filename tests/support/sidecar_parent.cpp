// A sacrificial parent for the tests: starts one llama-server sidecar through the engine, prints
// "sidecar pid <pid>", then waits to be killed.
//
// ostrel_sidecar_parent <data folder> <llama-server> <model.gguf>

#include <iostream>
#include <memory>

#include <unistd.h>

#include "engine/sidecar.hpp"
#include "engine/sidecar_program.hpp"
#include "runtime/main_loop.hpp"
#include "shell/app.hpp"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: ostrel_sidecar_parent <data folder> <llama-server> <model.gguf>\n";
        return 2;
    }
    using namespace ostrel;
    App app(std::make_unique<QueueMainLoop>(), AppPaths{argv[1], argv[1], ""}, {}, argv[1]);
    app.services().manage(std::make_shared<engine::SidecarProgram>(engine::SidecarProgram{argv[2]}));
    auto sidecar = engine::spawn_sidecar(app, "embed-engine",
                                         {"-m", argv[3], "--embeddings", "-c", "512", "--device", "none"}, std::nullopt);
    if (!sidecar) {
        std::cerr << sidecar.error().message << std::endl;
        return 1;
    }
    std::cout << "sidecar pid " << (*sidecar)->child->pid() << std::endl;
    for (;;)
        pause();
}

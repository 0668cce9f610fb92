#include <cstdio>
#include <cstdlib>

#include "app/bind_commands.hpp"
#include "app/run_app.hpp"
#include "net/remote_origins.hpp"
#include "shell/test_hooks.hpp"

// The command groups are bound here, at the top, so that the application frame needs no feature.
// This file is also compiled, alone with OSTREL_TESTING_BUILD, into the test flavour
// `ostrel-testing`. This is the one place that decides what the environment may change for tests:
// only the test flavour reads the OSTREL_TEST_* origins (remote services moved to loopback fakes)
// and the test hooks (scripted file dialogs, a stand-in file manager). The shipped program reads
// none of them, whatever its environment holds. A conversion child (run_app.hpp) is told apart first:
// it uses none of the commands.
int main(int argc, char** argv)
{
#ifdef OSTREL_TESTING_BUILD
    auto lookup = [](const char* name) -> const char* { return std::getenv(name); };
    auto origins = ostrel::net::test_remote_origins(lookup);
    if (!origins) {
        std::fprintf(stderr, "%s\n", origins.error().message().c_str());
        return 2;
    }
    auto hooks = ostrel::read_test_hooks(lookup);
    if (ostrel::is_conversion_child(argc, argv))
        return ostrel::run_conversion_child(argc, argv, hooks);
    return ostrel::run_app(argc, argv, ostrel::bind_all_commands(), std::move(*origins), std::move(hooks));
#else
    if (ostrel::is_conversion_child(argc, argv))
        return ostrel::run_conversion_child(argc, argv, ostrel::TestHooks{});
    return ostrel::run_app(argc, argv, ostrel::bind_all_commands(), ostrel::net::built_in_remote_origins(),
                           ostrel::TestHooks{});
#endif
}

#include <cstdio>
#include <cstdlib>

#include "app/bind_commands.hpp"
#include "app/run_app.hpp"
#include "net/remote_origins.hpp"

// The command groups are bound here, at the top, so that the application frame needs no feature.
// This file is also compiled, alone with OSTREL_TESTING_BUILD, into the test flavour
// `ostrel-testing`: only there may the environment move the remote services to loopback fakes.
int main(int argc, char** argv)
{
#ifdef OSTREL_TESTING_BUILD
    auto origins = ostrel::net::test_remote_origins([](const char* name) { return std::getenv(name); });
    if (!origins) {
        std::fprintf(stderr, "%s\n", origins.error().message().c_str());
        return 2;
    }
    return ostrel::run_app(argc, argv, ostrel::bind_all_commands(), std::move(*origins));
#else
    return ostrel::run_app(argc, argv, ostrel::bind_all_commands(), ostrel::net::built_in_remote_origins());
#endif
}

// ostrel_fake_auth [--key <publishable key>]
//
// The loopback fake of the authentication backend as a program of its own, for the browser tests
// (`ostrel-testing serve` with OSTREL_TEST_AUTH_ORIGIN pointing at it). It prints its origin
// ("http://127.0.0.1:<port>") as the first line of standard output and runs until SIGTERM or
// SIGINT; tests read codes and switch modes through its control routes (see fake_auth.hpp).

#include <csignal>
#include <iostream>
#include <string>

#include "fakes/fake_auth.hpp"

int main(int argc, char** argv)
{
    std::string key;
    for (int arg_idx = 1; arg_idx + 1 < argc; arg_idx += 2)
        if (std::string(argv[arg_idx]) == "--key")
            key = argv[arg_idx + 1];

    // Blocked before the server's threads start, so that sigwait below alone receives them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        ostrel::fakes::FakeAuth server(key);
        std::cout << server.origin() << std::endl;
        int received = 0;
        sigwait(&signals, &received);
        server.stop();
    } catch (const std::exception& error) {
        std::cerr << "ostrel_fake_auth: " << error.what() << "\n";
        return 2;
    }
    return 0;
}

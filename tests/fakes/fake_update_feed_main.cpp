// ostrel_fake_update_feed --program <file> [--version 1.7.0] [--chunked]
//
// The loopback update feed as a program of its own, for browser tests that update a copy of the
// program (`ostrel-testing` with OSTREL_TEST_UPDATE_ORIGINS=<origin> and
// OSTREL_TEST_UPDATE_PUBKEY=<key>). It makes a key pair for this run, packs --program (under its
// own file name) with the marker file, signs the package, offers it as --version from the API
// endpoint for version 1.6.1 of this machine, prints its origin as the first line of standard
// output and the public key as the second, and runs until SIGTERM or SIGINT.

#include <sys/utsname.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>

#include "fakes/fake_update_feed.hpp"
#include "fakes/minisign_test_signer.hpp"
#include "fakes/update_package.hpp"

int main(int argc, char** argv)
{
    std::string program;
    std::string version = "1.7.0";
    bool chunked = false;
    for (int arg_idx = 1; arg_idx < argc; ++arg_idx) {
        const std::string flag = argv[arg_idx];
        if (flag == "--chunked")
            chunked = true;
        else if (flag == "--program" && arg_idx + 1 < argc)
            program = argv[++arg_idx];
        else if (flag == "--version" && arg_idx + 1 < argc)
            version = argv[++arg_idx];
    }
    if (program.empty()) {
        std::cerr << "usage: ostrel_fake_update_feed --program <file> [--version 1.7.0] [--chunked]\n";
        return 2;
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        ostrel::fakes::MinisignTestSigner signer;
        const std::string package =
            ostrel::fakes::program_update_package(program, std::filesystem::path(program).filename().string());
        ostrel::fakes::FakeUpdateFeed feed;
        feed.set_package(package, chunked ? ostrel::fakes::PackageDelivery::Chunked : ostrel::fakes::PackageDelivery::WithLength);
        utsname names{};
        ::uname(&names);
        feed.answer(std::string("/updates/linux/") + names.machine + "/1.6.1", 200,
                    feed.api_manifest(version, signer.sign(package)));
        std::cout << feed.origin() << "\n" << signer.public_key() << std::endl;
        int signal_number = 0;
        sigwait(&signals, &signal_number);
        feed.stop();
    } catch (const std::exception& error) {
        std::cerr << "ostrel_fake_update_feed: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

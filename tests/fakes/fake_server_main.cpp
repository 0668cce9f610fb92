// ostrel_fake_server --script <file.json> [--record <file.jsonl>] [--auth-origin <origin>]
//
// The loopback fake of the remote services as a program of its own, for tests that drive the
// whole program or the page (`ostrel-testing serve` pointed at it). It prints its origin
// ("http://127.0.0.1:<port>") as the first line of standard output, answers from the script
// (the JSON form of FakeServer::load_script), appends each request it receives to the record
// file as one JSON line, and runs until SIGTERM or SIGINT. With --auth-origin, the cloud chat
// endpoint accepts only bearer tokens the sign-in fake at that origin issued.

#include <csignal>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

#include "fakes/fake_server.hpp"
#include "fakes/maker_api_rules.hpp"

int main(int argc, char** argv)
{
    std::string script_path;
    std::string record_path;
    std::string auth_origin;
    for (int arg_idx = 1; arg_idx + 1 < argc; arg_idx += 2) {
        const std::string flag = argv[arg_idx];
        if (flag == "--script")
            script_path = argv[arg_idx + 1];
        else if (flag == "--record")
            record_path = argv[arg_idx + 1];
        else if (flag == "--auth-origin")
            auth_origin = argv[arg_idx + 1];
    }
    if (script_path.empty()) {
        std::cerr << "usage: ostrel_fake_server --script <file.json> [--record <file.jsonl>]\n";
        return 2;
    }

    // The signals are taken by sigwait below, on this thread, once the server runs; blocked
    // before the server's threads start so that none of them receives them instead.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        std::ifstream file(script_path);
        if (!file) {
            std::cerr << "ostrel_fake_server: cannot read " << script_path << "\n";
            return 2;
        }
        std::stringstream text;
        text << file.rdbuf();
        auto script = nlohmann::ordered_json::parse(text.str(), nullptr, false);
        if (script.is_discarded()) {
            std::cerr << "ostrel_fake_server: " << script_path << " is not JSON\n";
            return 2;
        }

        ostrel::fakes::FakeServer server;
        server.load_script(script);
        if (!auth_origin.empty())
            server.verify_tokens_with(ostrel::fakes::sign_in_fake_verifier(auth_origin));
        std::mutex record_mutex;
        std::ofstream record;
        if (!record_path.empty()) {
            record.open(record_path, std::ios::app);
            if (!record) {
                std::cerr << "ostrel_fake_server: cannot write " << record_path << "\n";
                return 2;
            }
            server.on_request([&](const ostrel::fakes::RecordedRequest& request) {
                std::lock_guard lock(record_mutex);
                record << request.to_json().dump() << "\n" << std::flush;
            });
        }
        std::cout << server.origin() << std::endl;

        int received = 0;
        sigwait(&signals, &received);
        server.stop();
    } catch (const std::exception& error) {
        std::cerr << "ostrel_fake_server: " << error.what() << "\n";
        return 2;
    }
    return 0;
}

// ostrel_fake_hub --script <file.json> --ca <file.pem> [--record <file.jsonl>]
//
// The loopback fake of the model hub as a program of its own, for tests that drive the whole
// program (`ostrel-testing` with OSTREL_TEST_HUB_ORIGIN and OSTREL_TEST_HUB_CA_FILE). It writes its
// CA's PEM to the --ca file, prints its origin ("https://127.0.0.1:<port>") as the first line of
// standard output, answers from the script (the JSON form of FakeHub::load_script), appends each
// request to the record file as one JSON line, and runs until SIGTERM or SIGINT.

#include <csignal>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

#include "fakes/fake_hub.hpp"

int main(int argc, char** argv)
{
    std::string script_path;
    std::string record_path;
    std::string ca_path;
    for (int arg_idx = 1; arg_idx + 1 < argc; arg_idx += 2) {
        const std::string flag = argv[arg_idx];
        if (flag == "--script")
            script_path = argv[arg_idx + 1];
        else if (flag == "--record")
            record_path = argv[arg_idx + 1];
        else if (flag == "--ca")
            ca_path = argv[arg_idx + 1];
    }
    if (script_path.empty() || ca_path.empty()) {
        std::cerr << "usage: ostrel_fake_hub --script <file.json> --ca <file.pem> [--record <file.jsonl>]\n";
        return 2;
    }

    // Taken by sigwait below; blocked before the server's threads start so none of them gets them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        std::ifstream file(script_path);
        if (!file) {
            std::cerr << "ostrel_fake_hub: cannot read " << script_path << "\n";
            return 2;
        }
        std::stringstream text;
        text << file.rdbuf();
        auto script = nlohmann::ordered_json::parse(text.str(), nullptr, false);
        if (script.is_discarded()) {
            std::cerr << "ostrel_fake_hub: " << script_path << " is not JSON\n";
            return 2;
        }

        ostrel::fakes::FakeHub hub;
        hub.load_script(script);
        hub.write_ca_file(ca_path);
        std::mutex record_mutex;
        std::ofstream record;
        if (!record_path.empty()) {
            record.open(record_path, std::ios::app);
            if (!record) {
                std::cerr << "ostrel_fake_hub: cannot write " << record_path << "\n";
                return 2;
            }
            hub.on_request([&](const ostrel::fakes::HubRequest& request) {
                std::lock_guard lock(record_mutex);
                record << request.to_json().dump() << "\n" << std::flush;
            });
        }
        std::cout << hub.origin() << std::endl;

        int received = 0;
        sigwait(&signals, &received);
        hub.stop();
    } catch (const std::exception& error) {
        std::cerr << "ostrel_fake_hub: " << error.what() << "\n";
        return 2;
    }
    return 0;
}

// ostrel_fake_web_host --script <file.json> --ca <file.pem> --host <name> [--record <file.jsonl>]
//
// The loopback fake of a web host as a program of its own, for tests that drive the whole
// program (`ostrel-testing` with OSTREL_TEST_DEEPLINK_HOST=<name> and
// OSTREL_TEST_DEEPLINK_CA_FILE=<file.pem>). It writes its CA's PEM to the --ca file, prints its
// origin under the host name ("https://<name>:<port>") as the first line of standard output,
// answers from the script (the JSON form of FakeWebHost::load_script), appends each request to
// the record file as one JSON line, and runs until SIGTERM or SIGINT.

#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "fakes/fake_web_host.hpp"

int main(int argc, char** argv)
{
    std::string script_path;
    std::string record_path;
    std::string ca_path;
    std::string host;
    for (int arg_idx = 1; arg_idx + 1 < argc; arg_idx += 2) {
        const std::string flag = argv[arg_idx];
        if (flag == "--script")
            script_path = argv[arg_idx + 1];
        else if (flag == "--record")
            record_path = argv[arg_idx + 1];
        else if (flag == "--ca")
            ca_path = argv[arg_idx + 1];
        else if (flag == "--host")
            host = argv[arg_idx + 1];
    }
    if (script_path.empty() || ca_path.empty() || host.empty()) {
        std::cerr << "usage: ostrel_fake_web_host --script <file.json> --ca <file.pem> --host <name> [--record <file.jsonl>]\n";
        return 2;
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        std::ifstream file(script_path);
        std::stringstream text;
        text << file.rdbuf();
        auto script = nlohmann::ordered_json::parse(text.str(), nullptr, false);
        if (!file || script.is_discarded()) {
            std::cerr << "ostrel_fake_web_host: cannot read " << script_path << " as JSON\n";
            return 2;
        }
        ostrel::fakes::FakeWebHost web_host({host});
        web_host.load_script(script);
        web_host.write_ca_file(ca_path);
        std::cout << web_host.origin(host) << std::endl;

        int signal_number = 0;
        sigwait(&signals, &signal_number);
        if (!record_path.empty()) {
            std::ofstream record(record_path, std::ios::app);
            for (const auto& request : web_host.requests())
                record << request.to_json().dump() << "\n";
        }
        web_host.stop();
    } catch (const std::exception& error) {
        std::cerr << "ostrel_fake_web_host: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

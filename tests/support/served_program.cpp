/*
 * Starts the program as a child process, reads the address and one-time code it prints, and trades
 * the code at /session for the token that later calls send. The constructor does all of this, and
 * the port ends up 0 if the address never comes or the session is refused. Calls through post()
 * need that port and token, so a test checks ready() first.
 */
#include "support/served_program.hpp"

#include <httplib.h>

namespace ostrel::testing {

ServedProgram::ServedProgram(const std::filesystem::path& home, const std::map<std::string, std::string>& env,
                             const std::vector<std::string>& launch_args, std::optional<int> open_file_limit)
{
    std::map<std::string, std::string> all = {{"OSTREL_DATA_DIR", (home / "data").string()},
                                              {"OSTREL_CONFIG_DIR", (home / "config").string()},
                                              {"OSTREL_LOG", "error"}};
    // The caller's variables are written over the defaults, so a test can replace the data folder
    // or the log level.
    for (const auto& [key, value] : env)
        all[key] = value;
    std::vector<std::string> arguments;
    if (open_file_limit) {
        const std::string limit = std::to_string(*open_file_limit);
        arguments = {"prlimit", "--nofile=" + limit + ":" + limit, "--"};
    }
    arguments.insert(arguments.end(), {ostrel_binary(), "serve", "--port", "0"});
    arguments.insert(arguments.end(), launch_args.begin(), launch_args.end());
    m_process = std::make_unique<BackgroundProcess>(arguments, all);
    auto address = m_process->wait_for_output("http://127.0.0.1:", std::chrono::seconds(60));
    if (!address)
        return;
    const auto port_start = address->find(':', 7) + 1;
    m_port = std::stoi(address->substr(port_start));
    std::string code = address->substr(address->find("code=") + 5);
    // A line end left on the code would be sent to /session as part of it.
    while (!code.empty() && (code.back() == '\n' || code.back() == '\r'))
        code.pop_back();
    // The printed one-time code opens the session whose token the calls carry.
    httplib::Client client("127.0.0.1", m_port);
    auto session = client.Post("/session", nlohmann::json{{"code", code}}.dump(), "application/json");
    if (!session || session->status != 200) {
        m_port = 0;
        return;
    }
    m_token = nlohmann::json::parse(session->body).value("token", "");
}

BridgeAnswer ServedProgram::post(const std::string& command, const std::string& body, const std::string& content_type,
                                 const std::map<std::string, std::string>& headers) const
{
    httplib::Client client("127.0.0.1", m_port);
    client.set_read_timeout(m_answer_wait.count(), 0);
    client.set_write_timeout(60, 0);
    httplib::Headers sent = {{"x-ostrel-token", m_token}};
    // httplib's header map keeps several values per name, so the caller's headers are added beside
    // the token and do not replace it.
    sent.insert(headers.begin(), headers.end());
    auto answer = client.Post(("/ipc/" + command).c_str(), sent, body, content_type.c_str());
    if (!answer)
        return {};
    return {answer->status, answer->body, answer->get_header_value("Content-Type")};
}

} // namespace ostrel::testing

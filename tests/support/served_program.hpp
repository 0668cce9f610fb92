#pragma once

// The whole program behind its browser bridge (`ostrel serve --port 0`), with its data and
// configuration folders below a test's home, and a way to call its commands as the page does.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/child_process.hpp"

namespace ostrel::testing {

struct BridgeAnswer {
    int status = 0;   // 0 when no answer came (connection refused, reset, timed out)
    std::string body; // JSON text, or the bytes of a byte answer
    std::string content_type;
};

class ServedProgram {
public:
    // Starts the program and waits (up to 60 s, a hang's bound) for the address line; `ready()` tells whether it came.
    // `launch_args` follow "serve --port 0" (paths or deep links the program is launched with).
    // With `open_file_limit`, the program starts with that soft and hard limit of open files (as
    // `prlimit` sets them), so that it cannot raise it.
    explicit ServedProgram(const std::filesystem::path& home, const std::map<std::string, std::string>& env = {},
                           const std::vector<std::string>& launch_args = {},
                           std::optional<int> open_file_limit = std::nullopt);

    bool ready() const { return m_port > 0; }
    int port() const { return m_port; }
    const std::string& token() const { return m_token; }
    BackgroundProcess& process() { return *m_process; }

    // One POST /ipc/<command> with `body` (JSON text, unless `content_type` says otherwise) and
    // `headers` on a connection of its own.
    BridgeAnswer post(const std::string& command, const std::string& body,
                      const std::string& content_type = "application/json",
                      const std::map<std::string, std::string>& headers = {}) const;
    BridgeAnswer call(const std::string& command, const nlohmann::json& args) const { return post(command, args.dump()); }
    // How long a call may wait for its answer (60 s unless set): a real model's turn takes longer.
    void set_answer_wait(std::chrono::seconds wait) { m_answer_wait = wait; }

private:
    std::unique_ptr<BackgroundProcess> m_process;
    int m_port = 0;
    std::string m_token;
    std::chrono::seconds m_answer_wait{60};
};

} // namespace ostrel::testing

// The browser bridge of the whole program under load and under big bodies: a burst of concurrent
// commands is answered in full (counted, never timed) by a socket that listens with the system's
// largest backlog; a body above the limit gets a clear refusal; a refusal or a log line quotes
// only the beginning of a value of megabytes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "shell/invocation.hpp"
#include "support/served_program.hpp"
#include "support/temp_dir.hpp"
#include "util/result.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using testing::ServedProgram;
using testing::TempDir;

int system_backlog()
{
    int most = 0;
    std::ifstream("/proc/sys/net/core/somaxconn") >> most;
    return most;
}

// The backlog of the socket listening on `port`, as `ss` (iproute2, installed by scripts/setup)
// reports it in its Send-Q column; the failure says what ss answered.
Result<int> listen_backlog(int port)
{
    auto listed = testing::run_process({"ss", "-Hltn", "sport = :" + std::to_string(port)});
    std::istringstream line(listed.out);
    std::string state;
    int received = 0;
    int backlog = 0;
    if (listed.exit_code == 0 && line >> state >> received >> backlog && state == "LISTEN")
        return backlog;
    return fail("ss lists no listening socket on port ", port, " (exit ", listed.exit_code, "): ", listed.out,
                listed.err);
}

// A request written by hand: headers that announce `announced` bytes, then only `sent` of them.
std::string raw_exchange(int port, std::size_t announced, std::size_t sent, const std::string& token)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return {};
    }
    const std::string request = "POST /ipc/save_document_file HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nx-ostrel-token: " + token + "\r\nContent-Type: application/json\r\nContent-Length: " +
                                std::to_string(announced) + "\r\nConnection: close\r\n\r\n" + std::string(sent, ' ');
    (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return answer;
}

TEST(BridgeLimitsTest, ABurstOfConcurrentCommandsIsAnsweredInFull)
{
    TempDir home;
    ServedProgram program(home.path());
    ASSERT_TRUE(program.ready()) << program.process().stderr_text();
    auto backlog = listen_backlog(program.port());
    ASSERT_TRUE(backlog) << backlog.error().message();
    ASSERT_GT(system_backlog(), 0) << "/proc/sys/net/core/somaxconn gave no number";
    EXPECT_EQ(*backlog, system_backlog());

    const fs::path churn = home / "churn";
    fs::create_directories(churn);
    constexpr int kRequests = 400;
    std::atomic<int> answered{0};
    std::atomic<bool> stop{false};
    // Files appear and go while the commands run.
    std::thread files([&] {
        for (int round = 0; !stop; ++round) {
            const fs::path file = churn / ("f" + std::to_string(round % 50) + ".md");
            std::ofstream(file) << round;
            std::error_code ignored;
            fs::remove(churn / ("f" + std::to_string((round + 25) % 50) + ".md"), ignored);
        }
    });
    std::vector<std::thread> clients;
    for (int request = 0; request < kRequests; ++request)
        clients.emplace_back([&, request] {
            const std::string path = (churn / ("f" + std::to_string(request % 50) + ".md")).string();
            auto answer = request % 2 ? program.call("file_exists", {{"filePath", path}})
                                      : program.call("get_distribution_channel", nlohmann::json::object());
            if (answer.status == 200)
                ++answered;
        });
    for (auto& client : clients)
        client.join();
    stop = true;
    files.join();
    EXPECT_EQ(answered.load(), kRequests);
    EXPECT_EQ(program.process().stop(SIGTERM), 0);
}

TEST(BridgeLimitsTest, BigBodiesAreRefusedClearlyAndQuotedShort)
{
    TempDir home;
    ServedProgram program(home.path(), {{"OSTREL_LOG", "warn"}});
    ASSERT_TRUE(program.ready()) << program.process().stderr_text();

    // Above the limit: refused from the announced length, the body read off and dropped.
    const std::string refused = raw_exchange(program.port(), kMaxRequestBodyBytes + 1, 4096, program.token());
    EXPECT_EQ(refused.rfind("HTTP/1.1 413", 0), 0u) << refused.substr(0, 200);
    EXPECT_NE(refused.find(nlohmann::json(kRequestBodyTooLarge).dump()), std::string::npos) << refused;

    // A body of 10 MB within the limit is taken; refusals that name the value quote its beginning.
    const std::string huge(10 * 1024 * 1024, 'x');
    for (int call = 0; call < 2; ++call) {
        auto placement = program.call("update_ostrels_ui_placement", {{"placement", huge}, {"settings", nlohmann::json::object()}});
        EXPECT_EQ(placement.status, 400);
        EXPECT_LT(placement.body.size(), 4096u);
        EXPECT_EQ(placement.body.rfind("\"Unknown placement: xxx", 0), 0u) << placement.body.substr(0, 100);
        auto scan = program.call("scan_files_for_root", {{"rootPath", "/" + huge}});
        EXPECT_EQ(scan.status, 400);
        EXPECT_LT(scan.body.size(), 4096u);
        auto typed = program.call("update_editor_settings", {{"settings", {{"font_size", huge}}}});
        EXPECT_EQ(typed.status, 400);
        EXPECT_LT(typed.body.size(), 4096u);
    }
    EXPECT_EQ(program.process().stop(SIGTERM), 0);
    std::uintmax_t logged = 0;
    for (const auto& entry : fs::directory_iterator(home / "data"))
        if (entry.path().filename().string().starts_with("ostrel.log"))
            logged += entry.file_size();
    EXPECT_LT(logged, 64u * 1024) << "log lines quote only the beginning of a value";
}

} // namespace
} // namespace ostrel

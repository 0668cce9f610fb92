// The browser bridge of the whole program while connections are held by others: imports whose
// conversions never end (the test flavour's stall hook), and crowds of clients that send their
// request head a byte at a time, keep idle, or send a body a byte at a time, up to a thousand of
// them against a program held at the 1,024 open files of a desktop session. A save and a read are
// answered while the crowd is held, and a connection whose request head does not come whole is
// closed by the program.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shell/test_hooks.hpp"
#include "support/served_program.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using testing::ServedProgram;
using testing::TempDir;

constexpr int kHeldImports = 32;
// A desktop session's usual limit of open files, and a crowd that would take nearly all of it.
constexpr int kDesktopFileLimit = 1024;
constexpr int kCrowd = 1000;

// A connection of the test's own to the program; closed at the end.
class RawConnection {
public:
    explicit RawConnection(int port) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawConnection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool send(const std::string& bytes) const
    {
        return m_fd >= 0 && ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Reads up to the end of one answer's head (a page file's answer, its body left unread); false
    // when the connection ended first.
    bool read_head() const
    {
        timeval bound{60, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        std::string head;
        char byte = 0;
        while (!head.ends_with("\r\n\r\n"))
            if (::recv(m_fd, &byte, 1, 0) != 1)
                return false;
            else
                head += byte;
        return true;
    }
    // Whether the program has answered or closed: a byte waits to be read, or the end.
    bool has_answer() const
    {
        char byte = 0;
        return ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) >= 0;
    }
    // Everything the program sends until it closes the connection; nothing when it has not closed
    // it within a bound that only ends a hang.
    std::optional<std::string> read_to_end() const
    {
        timeval bound{120, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        std::string answer;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got == 0 || (got < 0 && errno == ECONNRESET))
                return answer;
            if (got < 0)
                return std::nullopt;
            answer.append(buffer, static_cast<std::size_t>(got));
        }
    }

private:
    int m_fd;
};

std::string ipc_request(const ServedProgram& program, const std::string& command, const std::string& body)
{
    return "POST /ipc/" + command + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(program.port()) +
           "\r\nx-ostrel-token: " + program.token() + "\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The opening of a request whose head never ends: the rest comes a byte at a time.
std::string head_opening(const ServedProgram& program)
{
    return "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(program.port()) + "\r\nX-Slow: ";
}

// How often the log tells that `command` was called.
std::size_t times_called(ServedProgram& program, const std::string& command)
{
    const std::string text = program.process().stderr_text();
    const std::string needle = "command " + command + "\n";
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// The program serving a workspace with one note, imports of "stall-me" files stalling for an hour,
// and the connections a case holds against it; with `open_file_limit`, the program cannot open
// more files than that.
class Rig {
public:
    explicit Rig(std::optional<int> open_file_limit = std::nullopt)
    {
        fs::create_directories(home / "ws");
        fs::create_directories(home / "data");
        home.write("data/settings.yaml",
                   "workspaces:\n  roots:\n    - path: \"" + (home / "ws").string() + "\"\n      indexing: false\n");
        home.write("ws/note.md", "# A note\n");
        program = std::make_unique<ServedProgram>(
            home.path(),
            std::map<std::string, std::string>{{kConversionStallVariable, "stall-me"},
                                               {kConversionStallLimitVariable, "3600000"},
                                               {"OSTREL_LOG", "debug"}},
            std::vector<std::string>{}, open_file_limit);
    }
    ~Rig()
    {
        stop_trickling = true;
        if (trickler.joinable())
            trickler.join();
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Imports whose conversions stall, each on a connection of its own; true once the program has
    // taken every one of them.
    bool hold_imports()
    {
        for (int import_idx = 0; import_idx < kHeldImports; ++import_idx) {
            const fs::path source = home.write("ws/stall-me-" + std::to_string(import_idx) + ".html", "<p>x</p>");
            auto& connection = held.emplace_back(std::make_unique<RawConnection>(program->port()));
            if (!connection->send(ipc_request(*program, "convert_for_import", nlohmann::json{{"path", source.string()}}.dump())))
                return false;
        }
        // The log's line comes once the command runs; the bound only ends a hang.
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (times_called(*program, "convert_for_import") < kHeldImports && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return times_called(*program, "convert_for_import") == static_cast<std::size_t>(kHeldImports);
    }

    // Connections that send their head a byte at a time, a byte a second, until the case ends.
    bool trickle_heads() { return open_crowd(head_opening(*program), Trickle::Yes); }

    // Connections that send nothing at all.
    bool keep_idle() { return open_crowd("", Trickle::No); }

    // Connections that asked for a page file, read its answer's head and then send nothing more.
    bool keep_alive_idle()
    {
        const std::string request = "GET /deployment.js HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(program->port()) + "\r\n\r\n";
        for (int connection_idx = 0; connection_idx < kCrowd; ++connection_idx) {
            auto& connection = held.emplace_back(std::make_unique<RawConnection>(program->port()));
            if (!connection->send(request) || !connection->read_head())
                return false;
        }
        return true;
    }

    // Calls with the session's token whose body of a megabyte comes a byte a second.
    bool send_slow_bodies()
    {
        const std::string opening = "POST /ipc/save_document_file HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(program->port()) +
                                    "\r\nx-ostrel-token: " + program->token() +
                                    "\r\nContent-Type: application/json\r\nContent-Length: 1000000\r\n\r\n{";
        return open_crowd(opening, Trickle::Yes);
    }

private:
    enum class Trickle { No, Yes };

    // kCrowd connections that each send `opening`, and with Trickle::Yes a byte a second after it.
    // A connection the program has closed (the oldest, to make room for newer ones) stays closed.
    bool open_crowd(const std::string& opening, Trickle trickle)
    {
        for (int connection_idx = 0; connection_idx < kCrowd; ++connection_idx) {
            auto& connection = held.emplace_back(std::make_unique<RawConnection>(program->port()));
            if (!opening.empty())
                (void)connection->send(opening);
        }
        if (trickle == Trickle::Yes)
            trickler = std::thread([this] {
                while (!stop_trickling) {
                    for (const auto& connection : held)
                        (void)connection->send("a");
                    for (int slice = 0; slice < 10 && !stop_trickling; ++slice)
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            });
        return true;
    }

public:
    TempDir home;
    std::unique_ptr<ServedProgram> program;
    std::vector<std::unique_ptr<RawConnection>> held;
    std::thread trickler;
    std::atomic<bool> stop_trickling{false};
};

// The test's own connections: a crowd of a thousand takes as many descriptors here.
bool can_open_a_crowd()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= static_cast<rlim_t>(kCrowd + 256);
}

TEST(BridgeLongCallsTest, ASaveAndAReadAreAnsweredWhileOthersHoldConnections)
{
    struct Crowd {
        const char* name;
        bool (Rig::*start)();
        std::optional<int> open_file_limit;
        bool still_in_flight; // whether every held call is to be unanswered once the save and the read are
    };
    const Crowd crowds[] = {
        {"32 imports that never end", &Rig::hold_imports, std::nullopt, true},
        {"1,000 connections trickling their head", &Rig::trickle_heads, kDesktopFileLimit, false},
        {"1,000 idle connections", &Rig::keep_idle, kDesktopFileLimit, false},
        {"1,000 idle kept-alive connections", &Rig::keep_alive_idle, kDesktopFileLimit, false},
        {"1,000 bodies with the session's token, a byte a second", &Rig::send_slow_bodies, kDesktopFileLimit, false},
    };
    if (!can_open_a_crowd())
        GTEST_SKIP() << "this process may not open " << kCrowd << " connections";
    for (const Crowd& crowd : crowds) {
        SCOPED_TRACE(crowd.name);
        Rig rig(crowd.open_file_limit);
        ASSERT_TRUE(rig.program->ready()) << rig.program->process().stderr_text();
        ASSERT_TRUE((rig.*crowd.start)()) << "the crowd could not be started";
        // Neither the false "use Save As" of a save refused for want of a descriptor, nor "Too many
        // open files": both answer as they do on a quiet program.
        const fs::path note = rig.home / "ws/note.md";
        auto saved = rig.program->call("save_document_file", {{"filePath", note.string()}, {"content", "# Saved\n"}});
        EXPECT_EQ(saved.status, 200) << saved.body;
        auto read = rig.program->call("read_document_file", {{"filePath", note.string()}});
        EXPECT_EQ(read.status, 200) << read.body;
        EXPECT_NE(read.body.find("# Saved"), std::string::npos) << read.body;
        if (crowd.still_in_flight) {
            for (const auto& connection : rig.held)
                EXPECT_FALSE(connection->has_answer()) << "a held import was answered before the save";
        }
    }
}

// Every connection that keeps the program waiting is closed in its time: a head that does not come
// whole, a connection that sends nothing, one kept alive after its answer, and a body slower than
// the least rate the program reads at. The clients wait together, each for its own close.
TEST(BridgeLongCallsTest, AConnectionThatKeepsTheProgramWaitingIsClosed)
{
    Rig rig;
    ASSERT_TRUE(rig.program->ready()) << rig.program->process().stderr_text();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(rig.program->port()) + "\r\n";
    struct Client {
        const char* name;
        std::string opening;
        bool trickles;
        const char* answer; // the first line the program sends before it closes the connection
    };
    // A request line read whole, its headers not, is answered as a bad request.
    const Client clients[] = {
        {"a head that stops", head_opening(*rig.program), false, "HTTP/1.1 400 Bad Request"},
        {"a head sent a byte a second", head_opening(*rig.program), true, "HTTP/1.1 400 Bad Request"},
        {"a request line never ended", "GET /index.html HTT", true, ""},
        {"nothing sent", "", false, ""},
        {"kept alive after its answer", "GET /deployment.js HTTP/1.1\r\n" + host + "\r\n", false, "HTTP/1.1 200 OK"},
        {"a body sent a byte a second",
         "POST /ipc/save_document_file HTTP/1.1\r\n" + host + "x-ostrel-token: " + rig.program->token() +
             "\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n{",
         true, "HTTP/1.1 408 Request Timeout"},
    };
    std::vector<std::optional<std::string>> answers(std::size(clients));
    std::vector<std::thread> waits;
    for (std::size_t client_idx = 0; client_idx < std::size(clients); ++client_idx)
        waits.emplace_back([&, client_idx] {
            const Client& client = clients[client_idx];
            RawConnection connection(rig.program->port());
            if (!client.opening.empty() && !connection.send(client.opening))
                return;
            std::atomic<bool> closed{false};
            std::thread trickle([&] {
                while (client.trickles && !closed && connection.send("a"))
                    std::this_thread::sleep_for(std::chrono::seconds(1));
            });
            // Waits until the program closes the connection.
            answers[client_idx] = connection.read_to_end();
            closed = true;
            trickle.join();
        });
    for (std::thread& wait : waits)
        wait.join();
    for (std::size_t client_idx = 0; client_idx < std::size(clients); ++client_idx) {
        SCOPED_TRACE(clients[client_idx].name);
        const auto& answer = answers[client_idx];
        ASSERT_TRUE(answer.has_value()) << "the connection is still open";
        EXPECT_EQ(answer->substr(0, answer->find("\r\n")), clients[client_idx].answer);
    }
    // The program serves on.
    auto answer = rig.program->call("get_distribution_channel", nlohmann::json::object());
    EXPECT_EQ(answer.status, 200) << answer.body;
}

// A request the program refuses without reading its body (here: a token it does not know) leaves
// that body behind on the kept-alive connection; the next request there is read from its own
// first byte, not from the refused one's leftovers.
TEST(BridgeLongCallsTest, ARequestAfterOneRefusedUnreadIsReadWhole)
{
    Rig rig;
    ASSERT_TRUE(rig.program->ready()) << rig.program->process().stderr_text();
    const std::string body = nlohmann::json{{"path", (rig.home / "ws" / "note.md").string()}}.dump();
    const std::string refused = "POST /ipc/read_file HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(rig.program->port()) +
                                "\r\nx-ostrel-token: unknown\r\nContent-Type: application/json\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    const std::string closing = "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(rig.program->port()) +
                                "\r\nConnection: close\r\n\r\n";
    RawConnection connection(rig.program->port());
    ASSERT_TRUE(connection.send(refused));
    // The refusal comes first; the bound only ends a hang.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!connection.has_answer() && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(connection.send(closing));
    const auto answers = connection.read_to_end();
    ASSERT_TRUE(answers.has_value()) << "the connection is still open";
    EXPECT_EQ(answers->substr(0, answers->find("\r\n")), "HTTP/1.1 403 Forbidden");
    const auto second = answers->find("HTTP/1.1 ", 1);
    ASSERT_NE(second, std::string::npos) << *answers;
    EXPECT_EQ(answers->substr(second, answers->find("\r\n", second) - second), "HTTP/1.1 200 OK");
}

} // namespace
} // namespace ostrel

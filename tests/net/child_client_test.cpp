// The settings of the client of our own child processes: no proxy whatever the environment says,
// one kept-alive connection per server, and each request's own time-outs.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_server.hpp"
#include "net/child_client.hpp"
#include "net/http_client.hpp"

namespace ostrel::net {
namespace {

using namespace std::chrono_literals;

// A plain HTTP/1.1 server on 127.0.0.1 that answers every request "ok" and keeps each connection
// open, counting connections and requests: what a client reuses shows in the two counts.
class KeepAliveServer {
public:
    // The port is left at 0, so the system picks a free one, and getsockname reads it back into
    // the same address. The socket already listens when the constructor returns, so a client can
    // connect at once, even before the acceptor thread runs.
    KeepAliveServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_socket, 16) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the test server could not listen");
        m_port = ntohs(address.sin_port);
        // Started in the body and not in an initialiser, because the thread uses m_mutex and
        // m_connections, which are declared after m_acceptor and must exist first.
        m_acceptor = std::thread([this] { accept_loop(); });
    }
    // The order matters. The acceptor is joined first, so nothing is added to m_connections while
    // it is walked; the listening socket is closed last, when no thread polls it any more. Holding
    // the mutex during the joins cannot deadlock, as serve() does not take it.
    ~KeepAliveServer()
    {
        m_stop = true;
        m_acceptor.join();
        std::lock_guard lock(m_mutex);
        for (auto& connection : m_connections)
            connection.join();
        ::close(m_socket);
    }

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    int connections() const { return m_accepted; }
    int requests() const { return m_requests; }

private:
    void accept_loop()
    {
        while (!m_stop) {
            pollfd waiting{m_socket, POLLIN, 0};
            // Waits at most 20 ms at a time, so that m_stop is seen soon; a plain accept would
            // block until the next client and hang the destructor.
            if (::poll(&waiting, 1, 20) <= 0)
                continue;
            const int connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            // Counted before the connection is served, so a client that has its reply finds its
            // connection in the count.
            ++m_accepted;
            std::lock_guard lock(m_mutex);
            m_connections.emplace_back([this, connection] { serve(connection); });
        }
    }

    // Runs in a thread of its own for each connection, which it closes at the end. It ends when
    // the client hangs up, on a read error or when m_stop is set.
    void serve(int connection)
    {
        std::string pending;
        char buffer[4096];
        while (!m_stop) {
            pollfd waiting{connection, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0)
                continue;
            const auto got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            pending.append(buffer, static_cast<std::size_t>(got));
            // One read may bring half a request or several. Whatever follows the last blank line
            // stays in `pending` until the rest arrives.
            for (auto end = pending.find("\r\n\r\n"); end != std::string::npos; end = pending.find("\r\n\r\n")) {
                pending.erase(0, end + 4); // the requests here carry no body
                // Raised before the reply goes out, so the test can compare the count as soon as
                // send() returns.
                ++m_requests;
                // The Content-Length tells the client where the body ends; without it the client
                // would have to wait for the connection to close. MSG_NOSIGNAL keeps a client that
                // has gone from killing the test process with SIGPIPE.
                static constexpr std::string_view kReply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
                (void)::send(connection, kReply.data(), kReply.size(), MSG_NOSIGNAL);
            }
        }
        ::close(connection);
    }

    int m_socket = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_requests{0};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_connections;
};

TEST(ChildProcessClient, KeepsOneConnectionPerServerWhereOtherClientsOpenOneARequest)
{
    struct Case {
        const char* name;
        bool keep_alive;
        int connections;
    };
    // The requests go out one after another, so a client that keeps its connection needs 1 for all
    // three, and one that does not needs 3. A new server for each case starts the counts at zero.
    for (const Case each : {Case{"kept alive", true, 1}, Case{"one connection per request", false, 3}}) {
        SCOPED_TRACE(each.name);
        KeepAliveServer server;
        auto client = HttpClient::create({.total_timeout = 10s, .direct = true, .keep_alive = each.keep_alive});
        ASSERT_TRUE(client) << client.error().message();
        for (int request = 0; request < 3; ++request) {
            auto reply = client->send({.method = "GET", .url = server.origin() + "/health"});
            ASSERT_TRUE(reply) << reply.error().message;
            EXPECT_EQ(reply->body, "ok");
        }
        EXPECT_EQ(server.requests(), 3);
        EXPECT_EQ(server.connections(), each.connections);
    }

    // The process-wide client of the children keeps them alive, for every copy of it.
    KeepAliveServer server;
    // The client is fetched anew for each request. If every copy had connections of its own, the
    // server would count 3.
    for (int request = 0; request < 3; ++request) {
        auto client = child_process_client();
        ASSERT_TRUE(client) << client.error().message();
        ASSERT_TRUE(client->send({.method = "GET", .url = server.origin() + "/health"}));
    }
    EXPECT_EQ(server.connections(), 1);
}

TEST(ChildProcessClient, GoesDirectWhateverTheProxyVariablesSay)
{
    KeepAliveServer server;
    KeepAliveServer proxy;
    // A proxy here is just a second KeepAliveServer: it answers any request itself, so its request
    // count shows who was sent through it.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        ::setenv(name, proxy.origin().c_str(), 1);
    ::unsetenv("NO_PROXY");
    ::unsetenv("no_proxy");

    // The control: a client without `direct` must reach the proxy, which shows that the variables
    // work before the child client is seen to ignore them.
    auto user_settings = HttpClient::create({.total_timeout = 10s});
    ASSERT_TRUE(user_settings) << user_settings.error().message();
    ASSERT_TRUE(user_settings->send({.method = "GET", .url = server.origin() + "/health"}));
    EXPECT_EQ(proxy.requests(), 1) << "a client of remote services follows the user's proxy";
    EXPECT_EQ(server.requests(), 0);

    auto direct = child_process_client();
    ASSERT_TRUE(direct) << direct.error().message();
    ASSERT_TRUE(direct->send({.method = "GET", .url = server.origin() + "/health"}));
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(proxy.requests(), 1) << "a request to our own child went through the proxy";

    // The environment belongs to the whole process, so the variables are taken out again for the
    // tests that follow.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        ::unsetenv(name);
}

TEST(ChildProcessClient, EachRequestCarriesItsOwnTimeOut)
{
    fakes::FakeServer fake;
    auto slow = fakes::ScriptedReply::text(200, "late");
    slow.delay = 10s;
    fake.script("GET", "/slow", {slow, slow});
    auto client = child_process_client();
    ASSERT_TRUE(client) << client.error().message();
    // The client is shared by the whole process, so the limit is set on the request. 300 ms
    // against a delay of 10 s leaves no doubt which comes first.
    auto late = client->send({.method = "GET", .url = fake.origin() + "/slow", .total_timeout = 300ms});
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().kind, HttpFailureKind::TimedOut);
    EXPECT_EQ(late.error().message, "The request to " + fake.origin() + "/slow timed out after 0.3 s.");

    fake.script("GET", "/quick", {fakes::ScriptedReply::text(200, "soon")});
    // The same client serves on after a time-out, and the earlier 300 ms do not stick to it.
    auto quick = client->send({.method = "GET", .url = fake.origin() + "/quick", .total_timeout = 5s});
    ASSERT_TRUE(quick) << quick.error().message;
    EXPECT_EQ(quick->body, "soon");
}

} // namespace
} // namespace ostrel::net

// No request to our own model servers goes through a proxy: with every proxy variable pointing at
// a listener of the test's own, a local chat turn and a local embedding reach their servers
// directly, and the listener sees nothing. A remote-style client does use the listener, which
// shows that the listener would see a request sent through it.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "app/local_engine_startup.hpp"
#include "chat_turn/document_chat_fixture.hpp"
#include "engine/embedding_server.hpp"
#include "engine/sidecar_program.hpp"
#include "net/http_client.hpp"
#include "support/tiny_model.hpp"

namespace ostrel::chat_turn {
namespace {

// A TCP listener on 127.0.0.1 that counts the connections made to it and closes each at once.
class ProxyListener {
public:
    ProxyListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_socket, 16) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the proxy listener could not be opened");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~ProxyListener()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_socket);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    int connections() const { return m_connections; }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd waiting{m_socket, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            ++m_connections;
            ::close(connection);
        }
    }

    int m_socket = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

// Every variable libcurl reads for a proxy points at `url` for the test's life; none exempts a host.
class ProxyEnvironment {
public:
    explicit ProxyEnvironment(const std::string& url)
    {
        for (const char* name : kProxyNames)
            ::setenv(name, url.c_str(), 1);
        for (const char* name : kExemptionNames)
            ::unsetenv(name);
    }
    ~ProxyEnvironment()
    {
        for (const char* name : kProxyNames)
            ::unsetenv(name);
    }

private:
    static constexpr const char* kProxyNames[] = {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"};
    static constexpr const char* kExemptionNames[] = {"NO_PROXY", "no_proxy"};
};

TEST_F(DocumentChatTest, RequestsToOurOwnModelServersNeverGoThroughAProxy)
{
    ProxyListener proxy;
    ProxyEnvironment environment(proxy.url());

    // A client with the user's proxy settings goes to the listener.
    auto remote = net::HttpClient::create({.total_timeout = std::chrono::seconds(10)});
    ASSERT_TRUE(remote) << remote.error().message();
    (void)remote->send({.method = "GET", .url = "http://127.0.0.1:9/anything"});
    ASSERT_EQ(proxy.connections(), 1) << "the listener sees what is sent through it";

    ostrel::testing::install_tiny_model(home / "data" / "models",
                                        {.id = "tiny-chat", .role = "chat", .ends_answers = true});
    ostrel::testing::install_tiny_model(home / "data" / "models", {.id = "tiny-embed"});
    app->services().manage(std::make_shared<engine::SidecarProgram>(
        engine::SidecarProgram{ostrel::testing::llama_server_binary(), {"--threads", "1"}}));
    register_local_engines(*app, *db);

    auto args = message("Say hello.", "A short note.");
    args["provider"] = "Local";
    args["model"] = "tiny-chat";
    args.erase("authToken");
    auto answer = chat(args);
    ASSERT_TRUE(answer.ok) << answer.refusal();
    EXPECT_EQ(answer.value["status"], "complete") << answer.value.dump();

    auto embedder = engine::local_embedder_for_model(*app, "tiny-embed");
    ASSERT_TRUE(embedder) << embedder.error().message();
    auto vectors = (*embedder)->embed_texts({"The notice period is 30 days."});
    ASSERT_TRUE(vectors) << vectors.error().message();
    EXPECT_EQ(vectors->size(), 1u);

    stop_local_engines(*app);
    EXPECT_EQ(proxy.connections(), 1) << "a request to our own server went through the proxy";
}

} // namespace
} // namespace ostrel::chat_turn

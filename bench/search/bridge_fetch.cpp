#include "search/bridge_fetch.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "search/workspace_text_search.hpp"
#include "shell/embedded_assets.hpp"
#include "shell/http/bridge_server.hpp"
#include "shell/http/bridge_sessions.hpp"

namespace ostrel::bench {

std::uint64_t text_hash(std::string_view text, std::uint64_t hash)
{
    for (const char byte : text) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// A body sent in chunks, taken apart as it arrives: each chunk's size line, its bytes, its CRLF,
// until the chunk of size 0 (the body's end; a body broken off before it never ended).
class ChunkedBody {
public:
    template <class Take>
    void take(std::string_view data, Take&& take_bytes)
    {
        while (!data.empty() && !m_ended) {
            if (m_left > 0) {
                const std::size_t bytes = std::min(m_left, data.size());
                take_bytes(data.substr(0, bytes));
                data.remove_prefix(bytes);
                m_left -= bytes;
                if (m_left == 0)
                    m_skip_crlf = 2;
                continue;
            }
            if (m_skip_crlf > 0) {
                data.remove_prefix(1);
                --m_skip_crlf;
                continue;
            }
            m_line += data.front();
            data.remove_prefix(1);
            if (m_line.size() >= 2 && m_line.ends_with("\r\n")) {
                m_left = std::strtoull(m_line.c_str(), nullptr, 16);
                m_ended = m_left == 0;
                m_line.clear();
            }
        }
    }

    bool ended() const { return m_ended; }

private:
    std::string m_line;         // the size line being read
    std::size_t m_left = 0;     // bytes of the chunk still to come
    std::size_t m_skip_crlf = 0; // bytes of the CRLF after a chunk still to come
    bool m_ended = false;
};

struct BridgeFetch::Impl {
    EmbeddedAssets assets{std::vector<EmbeddedAsset>{}};
    std::shared_ptr<BridgeServer> server;
    std::string token;
};

BridgeFetch::BridgeFetch(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

BridgeFetch::~BridgeFetch()
{
    if (m_impl->server)
        m_impl->server->stop();
}

std::unique_ptr<BridgeFetch> BridgeFetch::start(const std::filesystem::path& tree)
{
    auto impl = std::make_unique<Impl>();
    BridgeOptions options;
    options.sessions = std::make_shared<BridgeSessions>("", nullptr);
    const std::optional<std::string> token = options.sessions->redeem(options.sessions->new_code());
    if (!token)
        return nullptr;
    impl->token = *token;
    // As the command answers: the search's JSON text, handed to the responder while it is written.
    auto started = BridgeServer::start(
        impl->assets,
        [tree](Invocation invocation) {
            const auto& args = std::get<nlohmann::ordered_json>(invocation.payload);
            auto answer = search::stream_workspace_json({tree}, args.value("query", ""),
                                                        args.value("limit", search::kDefaultSearchLimit));
            if (answer)
                invocation.responder->resolve(JsonText(std::move(answer->beginning), std::move(answer->rest)));
            else
                invocation.responder->reject(answer.error().message());
        },
        options);
    if (!started)
        return nullptr;
    impl->server = *started;
    return std::unique_ptr<BridgeFetch>(new BridgeFetch(std::move(impl)));
}

Fetched BridgeFetch::fetch(const std::string& query, std::uint64_t limit, bool hash_body)
{
    Fetched fetched;
    const int port = m_impl->server->port();
    const int socket_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket_fd < 0 || ::connect(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (socket_fd >= 0)
            ::close(socket_fd);
        return fetched;
    }
    const std::string body = nlohmann::ordered_json{{"query", query}, {"limit", limit}}.dump();
    const std::string request = "POST /ipc/search_workspace_files HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nx-ostrel-token: " + m_impl->token +
                                "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t wrote = ::send(socket_fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0) {
            ::close(socket_fd);
            return fetched;
        }
        sent += static_cast<std::size_t>(wrote);
    }
    // The head is kept until its end is seen; the body is hashed and dropped as it arrives, its
    // chunks taken apart when it comes in chunks.
    std::string head;
    bool in_body = false;
    std::uint64_t hash = kTextHashStart;
    ChunkedBody chunked;
    bool is_chunked = false;
    // On the heap: a thread_local buffer would be set up in every thread the program starts,
    // the search's readers among them.
    const std::size_t buffer_size = std::size_t{1} << 20;
    const auto buffer = std::make_unique_for_overwrite<char[]>(buffer_size);
    for (ssize_t got; (got = ::recv(socket_fd, buffer.get(), buffer_size, 0)) > 0;) {
        std::string_view chunk(buffer.get(), static_cast<std::size_t>(got));
        if (!in_body) {
            head.append(chunk);
            const std::size_t end = head.find("\r\n\r\n");
            if (end == std::string::npos)
                continue;
            in_body = true;
            chunk = chunk.substr(chunk.size() - (head.size() - end - 4)); // what came after the head
            head.resize(end + 4);
            is_chunked = head.find("Transfer-Encoding: chunked") != std::string::npos;
        }
        const auto take = [&](std::string_view data) {
            fetched.body_bytes += data.size();
            if (hash_body)
                hash = text_hash(data, hash);
        };
        if (is_chunked)
            chunked.take(chunk, take);
        else
            take(chunk);
    }
    ::close(socket_fd);
    fetched.hash = hash;
    const std::size_t length_at = head.find("Content-Length: ");
    const std::size_t announced = length_at == std::string::npos ? 0 : std::strtoull(head.c_str() + length_at + 16, nullptr, 10);
    const bool whole = is_chunked ? chunked.ended() : announced == fetched.body_bytes;
    fetched.ok = head.starts_with("HTTP/1.1 200") && whole;
    return fetched;
}

} // namespace ostrel::bench

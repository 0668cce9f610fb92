#include "shell/http/bridge_server.hpp"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "shell/http/bridge_body.hpp"
#include "shell/http/bridge_routes.hpp"
#include "shell/http/caller_watch.hpp"
#include "shell/http/connection_threads.hpp"
#include "shell/http/request_head_deadline.hpp"
#include "shell/memory_release.hpp"
#include "shell/request_payload.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

// One open event stream. The server's thread for that request waits on the queue.
struct EventClient {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::string> queue;
    bool closed = false;
};

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void send_refusal(httplib::Response& res, int status, const std::string& message)
{
    res.status = status;
    set_body_as_is(res, nlohmann::ordered_json(message).dump(), "application/json");
}

// The system's largest listening backlog. The library listens with a backlog of 5: a burst of
// connections overflows it, and every connection refused that way waits seconds for its retry.
int system_listen_backlog()
{
    int most = SOMAXCONN;
    if (std::ifstream limit("/proc/sys/net/core/somaxconn"); limit >> most && most > 0)
        return most;
    return SOMAXCONN;
}

// Every connection has a thread of its own while it is open (a call that takes minutes holds
// only its own connection's), up to kMostConnectionThreads; a browser opens at most six to one
// host, so far fewer are seen in use. A quiet program keeps kKeptConnectionThreads.
constexpr size_t kKeptConnectionThreads = 16;
constexpr size_t kMostConnectionThreads = 512;
constexpr auto kConnectionThreadIdleEnd = std::chrono::seconds(30);
constexpr size_t kCallsPerConnection = 10000;

// The calls whose answer is given and not yet sent. The library gives up an answer's body that it
// would write after the server's stop, so a stop first lets these go out: the answer to an exit or
// a restart is one of them.
class AnswersBeingSent {
public:
    void begin()
    {
        std::lock_guard lock(m_mutex);
        ++m_count;
    }
    void end()
    {
        {
            std::lock_guard lock(m_mutex);
            --m_count;
        }
        m_done.notify_all();
    }
    // Waits until every answer given so far is sent; `limit` only ends a client that stopped reading.
    void wait_until_sent(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        m_done.wait_for(lock, limit, [&] { return m_count == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    int m_count = 0;
};

// A call's answer: as a value, as the JSON text its command wrote, or as bytes (taken over, not
// copied).
struct Answer {
    bool ok = false;
    nlohmann::ordered_json value;
    std::optional<JsonText> text;
    std::optional<RawBytes> bytes;
};

// Where a call's answer is left for the connection's thread, which waits for it. Most commands
// answer on that thread itself, before it waits: giving then wakes nobody (a promise made a
// system call for every answer, whether a thread waited or not).
class AnswerSlot {
public:
    void give(Answer answer)
    {
        {
            std::lock_guard lock(m_mutex);
            m_answer = std::move(answer);
        }
        m_given.notify_one();
    }

    Answer take()
    {
        std::unique_lock lock(m_mutex);
        m_given.wait(lock, [&] { return m_answer.has_value(); });
        return std::move(*m_answer);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_given;
    std::optional<Answer> m_answer;
};

} // namespace

struct BridgeServer::Impl {
    const EmbeddedAssets& assets;
    InvocationHandler handler;
    BridgeOptions options;
    std::shared_ptr<BridgeSessions> sessions;
    mutable std::mutex code_mutex;
    std::string printed_code;
    int port = 0;
    BridgeHttpServer server;
    std::thread thread;
    mutable std::mutex clients_mutex;
    std::vector<std::shared_ptr<EventClient>> clients;
    std::once_flag stopped;
    int listening_socket = -1;
    std::shared_ptr<AnswersBeingSent> answers_being_sent = std::make_shared<AnswersBeingSent>();

    Impl(const EmbeddedAssets& assets, InvocationHandler handler, BridgeOptions options)
        : assets(assets), handler(std::move(handler)), options(std::move(options))
    {
        sessions = this->options.sessions ? this->options.sessions : std::make_shared<BridgeSessions>("", nullptr);
        printed_code = sessions->new_code();
    }

    std::string address() const
    {
        std::lock_guard lock(code_mutex);
        return str_cat("http://", options.bind_host, ":", port, "/?code=", printed_code);
    }

    // The printed address opens one page; the next one is announced as soon as it has.
    void code_spent(const std::string& code)
    {
        {
            std::lock_guard lock(code_mutex);
            if (code != printed_code)
                return;
            printed_code = sessions->new_code();
        }
        if (options.announce)
            options.announce(address());
    }

    bool has_page() const
    {
        std::lock_guard lock(clients_mutex);
        return !clients.empty();
    }

    // The Host header must name this server on the loopback address: a page of another site that
    // resolves its own name to 127.0.0.1 (DNS rebinding) sends its own name and is refused.
    bool host_allowed(const httplib::Request& req) const
    {
        auto host = req.get_header_value("Host");
        auto suffix = ":" + std::to_string(port);
        return host == options.bind_host + suffix || host == "localhost" + suffix;
    }

    bool origin_allowed(const httplib::Request& req) const
    {
        if (!req.has_header("Origin"))
            return true;
        auto origin = req.get_header_value("Origin");
        auto suffix = ":" + std::to_string(port);
        return origin == "http://" + options.bind_host + suffix || origin == "http://localhost" + suffix;
    }

    void install_routes()
    {
        server.new_task_queue = [] {
            return new ConnectionThreads(kKeptConnectionThreads, kMostConnectionThreads, kConnectionThreadIdleEnd);
        };
        server.set_socket_options([this](socket_t socket) {
            httplib::default_socket_options(socket);
            // The library writes an answer's headers and its body in two writes. With Nagle's
            // algorithm on, the body waits for the acknowledgement of the headers, which the client
            // delays by some 40 ms: every call on a kept-alive connection would stall that long.
            // Accepted connections inherit the option from the listening socket.
            int on = 1;
            ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            listening_socket = socket;
        });
        // The library closes a kept-alive connection after five requests, so the page's calls one
        // after another (one per new note in a first sync) opened a connection for every five.
        server.set_keep_alive_max_count(kCallsPerConnection);
        // A body above the limit is read off and dropped by the library, never kept.
        server.set_payload_max_length(kMaxRequestBodyBytes);
        server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            if (res.status != 413)
                return httplib::Server::HandlerResponse::Unhandled;
            send_refusal(res, 413, std::string(kRequestBodyTooLarge));
            return httplib::Server::HandlerResponse::Handled;
        }));
        server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            if (!host_allowed(req)) {
                log::get("ostrel_lib::shell::bridge")->warn("bridge refused a request with host {}", req.get_header_value("Host"));
                send_refusal(res, 403, "This address does not serve Ostrel.");
                return httplib::Server::HandlerResponse::Handled;
            }
            bool is_ipc = bridge_path_needs_token(req.path) || req.path == "/session";
            if (is_ipc && !origin_allowed(req)) {
                log::get("ostrel_lib::shell::bridge")->warn("bridge refused a request from origin {}", req.get_header_value("Origin"));
                send_refusal(res, 403, "Requests from another origin are refused.");
                return httplib::Server::HandlerResponse::Handled;
            }
            if (bridge_path_needs_token(req.path)) {
                auto given = req.path == "/events" ? req.get_param_value("token") : req.get_header_value("x-ostrel-token");
                if (!sessions->accepts(given)) {
                    send_refusal(res, 403, "This request does not carry the session's token.");
                    return httplib::Server::HandlerResponse::Handled;
                }
            }
            // Refused from the announced length, before the body is read.
            if (req.get_header_value<uint64_t>("Content-Length") > kMaxRequestBodyBytes) {
                send_refusal(res, 413, std::string(kRequestBodyTooLarge));
                res.set_header("Connection", "close");
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });

        server.Post(R"(/ipc/(.+))", [this](const httplib::Request& req, httplib::Response& res,
                                           const httplib::ContentReader& content_reader) {
            handle_ipc(req, res, content_reader);
        });
        server.Get("/events", [this](const httplib::Request&, httplib::Response& res) { open_event_stream(res); });
        install_session_routes(server, *sessions, [this](const std::string& code) { code_spent(code); });
        if (options.dialogs)
            install_dialog_routes(server, *options.dialogs);
        server.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { serve_asset(req, res); });
    }

    // The body, read straight into the buffer the call keeps: bytes are never copied from a string.
    // Nothing when it could not be read whole (the library has then set the answer's status: 413
    // for a body past the limit, which only one sent in chunks can reach here).
    static std::optional<RawBytes> read_body(const httplib::Request& req, const httplib::ContentReader& content_reader)
    {
        RawBytes body;
        // Announced lengths above the limit were refused before routing.
        body.reserve(static_cast<std::size_t>(req.get_header_value<uint64_t>("Content-Length")));
        const bool read = content_reader([&body](const char* data, size_t length) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
            body.insert(body.end(), bytes, bytes + length);
            return true;
        });
        if (!read)
            return std::nullopt;
        return body;
    }

    void handle_ipc(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& content_reader)
    {
        Invocation invocation;
        invocation.name = req.matches[1].str();
        for (const auto& [name, value] : req.headers) {
            auto key = lower(name);
            if (key != "x-ostrel-token")
                invocation.headers[key] = value;
        }
        const auto content_type = req.get_header_value("Content-Type");
        auto read = read_body(req, content_reader);
        if (!read) {
            if (res.status == 413)
                send_refusal(res, 413, std::string(kRequestBodyTooLarge));
            return;
        }
        RawBytes body = std::move(*read);
        const std::size_t body_bytes = body.size();
        // A command's own limit is looked at once the body is read (an answer before the whole body
        // would reach the page as a broken connection, not as the refusal), still before it is
        // parsed.
        // Answered as the command's own refusal of its argument would be.
        const std::string_view body_text(reinterpret_cast<const char*>(body.data()), body.size());
        const BodyLimit limit = body_limit_of(options.body_limits, invocation.name);
        if (auto refusal = body_refusal(limit, body_text, !is_bytes_body(content_type))) {
            send_refusal(res, 400, *refusal);
            return;
        }
        auto payload = payload_of_body(std::move(body), content_type, invocation.headers, limit.byte_arrays);
        if (!payload) {
            send_refusal(res, 400, payload.error().message());
            return;
        }
        invocation.payload = std::move(*payload);
        auto answer = std::make_shared<AnswerSlot>();
        // Counted as being sent from the moment it is given (the responder answers once).
        auto being_sent = answers_being_sent;
        invocation.responder = std::make_shared<Responder>(
            [answer, being_sent](bool ok, const nlohmann::ordered_json& value) {
                being_sent->begin();
                answer->give({ok, value, {}, {}});
            },
            [answer, being_sent](JsonText&& text) {
                being_sent->begin();
                answer->give({true, nullptr, std::move(text), {}});
            },
            [answer, being_sent](RawBytes&& bytes) {
                being_sent->begin();
                answer->give({true, nullptr, {}, std::move(bytes)});
            });
        // The connection's thread sends an answer while its command writes the rest.
        invocation.responder->take_unfinished_text();
        invocation.delivered_by_waiting_thread = true;
        // A long call may watch its connection, to stop its work once the client has closed it. The
        // watch ends here with the call, while the connection is still open.
        auto caller = std::make_shared<CallerWatch>(req.local_port, req.remote_addr, req.remote_port);
        invocation.watch_caller = [watched = std::weak_ptr<CallerWatch>(caller)] {
            const auto watch = watched.lock();
            return watch ? watch->watch() : std::stop_token();
        };
        handler(std::move(invocation));
        auto [ok, value, text, bytes] = answer->take();
        caller.reset();
        // Sent, or given up: once the library lets the body go, or at once when this ends another way.
        std::shared_ptr<void> until_sent(nullptr, [being_sent](void*) { being_sent->end(); });
        auto sent = [until_sent] {};
        res.status = ok ? 200 : 400;
        if (text && text->rest) {
            // Sent while its command writes it.
            note_work(body_bytes);
            set_streamed_body(res, std::move(text->pieces), std::move(text->rest), "application/json", sent);
            return;
        }
        if (text) {
            // Sent piece after piece, as its command wrote it.
            note_work(body_bytes + text->size());
            set_body_as_is(res, std::move(text->pieces), "application/json", sent);
            return;
        }
        if (!bytes && ok && value.is_binary()) // from a handler that answered its responder itself
            bytes = std::move(static_cast<RawBytes&>(value.get_binary()));
        if (bytes) {
            // A byte answer (a file's bytes) travels as the body itself, not as JSON.
            note_work(body_bytes + bytes->size());
            set_body_as_is(res, std::move(*bytes), sent);
            return;
        }
        std::string json_body = value.dump();
        value = nullptr; // the answer's tree goes now, not after the body was sent
        note_work(body_bytes + json_body.size());
        set_body_as_is(res, std::move(json_body), "application/json", sent);
    }

    void open_event_stream(httplib::Response& res)
    {
        auto client = std::make_shared<EventClient>();
        bool open_elsewhere = false;
        {
            std::lock_guard lock(clients_mutex);
            open_elsewhere = !clients.empty();
            clients.push_back(client);
        }
        res.set_header("Cache-Control", "no-store");
        res.set_chunked_content_provider(
            "text/event-stream",
            [client](size_t, httplib::DataSink& sink) {
                std::unique_lock lock(client->mutex);
                // A page that went away is noticed only when a write fails (the second one after it
                // closed): a keep-alive every two seconds tells a newer page within seconds that it
                // is no longer open elsewhere.
                client->wake.wait_for(lock, std::chrono::seconds(2), [&] { return client->closed || !client->queue.empty(); });
                if (client->closed)
                    return false;
                std::string chunk;
                if (client->queue.empty()) {
                    chunk = ": keep-alive\n\n";
                } else {
                    while (!client->queue.empty()) {
                        chunk += client->queue.front();
                        client->queue.pop_front();
                    }
                }
                lock.unlock();
                if (!sink.write(chunk.data(), chunk.size())) {
                    std::lock_guard closing(client->mutex);
                    client->closed = true;
                    return false;
                }
                return true;
            },
            [this, client](bool) { forget(client); });
        // The first bytes tell the browser the stream is open.
        std::lock_guard lock(client->mutex);
        client->queue.push_back(": open\n\n");
        // A page of the same program is already open in another tab: the newcomer is told, so that
        // two pages do not edit the same documents behind each other's back.
        if (open_elsewhere)
            client->queue.push_back("data: " + nlohmann::ordered_json{{"event", "bridge:open-elsewhere"}, {"payload", nullptr}}.dump() + "\n\n");
    }

    void forget(const std::shared_ptr<EventClient>& client)
    {
        {
            std::lock_guard lock(client->mutex);
            client->closed = true;
        }
        std::lock_guard lock(clients_mutex);
        std::erase(clients, client);
    }

    void serve_asset(const httplib::Request& req, httplib::Response& res)
    {
        // The library has percent-decoded the path already.
        const EmbeddedAsset* asset = assets.serve(req.path);
        if (!asset) {
            res.status = 404;
            set_body_as_is(res, "Not found", "text/plain");
            return;
        }
        // The origin the page was loaded from (the Host header names this server, checked above).
        for (const auto& [name, value] : page_file_headers(options.content_security_policy, "http://" + req.get_header_value("Host")))
            res.set_header(name.c_str(), value);
        // Only the build's files keep their content under their name; the page and the files made at
        // start-up are asked for again on every load.
        const bool fixed = asset->path != "/index.html" && !asset->generated;
        res.set_header("Cache-Control", fixed ? "public, max-age=31536000, immutable" : "no-cache");
        if (req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos) {
            res.set_header("Content-Encoding", "gzip");
            set_body_as_is(res, std::string(asset->gzip), std::string(asset->mime));
        } else {
            set_body_as_is(res, EmbeddedAssets::inflate(*asset), std::string(asset->mime));
        }
    }

    void broadcast(const std::string& event, const nlohmann::ordered_json& payload)
    {
        auto message = "data: " + nlohmann::ordered_json{{"event", event}, {"payload", payload}}.dump() + "\n\n";
        std::lock_guard lock(clients_mutex);
        for (const auto& client : clients) {
            {
                std::lock_guard client_lock(client->mutex);
                client->queue.push_back(message);
            }
            client->wake.notify_one();
        }
    }

    void shut_down()
    {
        std::call_once(stopped, [this] {
            if (options.dialogs)
                options.dialogs->detach();
            {
                std::lock_guard lock(clients_mutex);
                for (const auto& client : clients) {
                    std::lock_guard client_lock(client->mutex);
                    client->closed = true;
                    client->wake.notify_all();
                }
            }
            answers_being_sent->wait_until_sent(std::chrono::seconds(30));
            server.stop();
            if (thread.joinable())
                thread.join();
        });
    }
};

BridgeServer::BridgeServer(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

BridgeServer::~BridgeServer() { m_impl->shut_down(); }

Result<std::shared_ptr<BridgeServer>> BridgeServer::start(const EmbeddedAssets& assets, InvocationHandler handler,
                                                          BridgeOptions options)
{
    auto impl = std::make_unique<Impl>(assets, std::move(handler), std::move(options));
    impl->install_routes();
    if (impl->options.port == 0) {
        impl->port = impl->server.bind_to_any_port(impl->options.bind_host);
    } else if (impl->server.bind_to_port(impl->options.bind_host, impl->options.port)) {
        impl->port = impl->options.port;
    } else {
        impl->port = -1;
    }
    if (impl->port <= 0)
        return fail("Could not listen on ", impl->options.bind_host, ":", impl->options.port,
                    " (is another copy of Ostrel serving there?)");
    // Listening again on a listening socket only sets its backlog.
    if (impl->listening_socket >= 0 && ::listen(impl->listening_socket, system_listen_backlog()) != 0)
        log::get("ostrel_lib::shell::bridge")->warn("bridge keeps the library's listening backlog");
    auto* raw = impl.get();
    impl->thread = std::thread([raw] { raw->server.listen_after_bind(); });
    // A stop() that came before the listening loop had started would be lost and leave the join
    // waiting forever; answer only once the loop runs.
    for (int attempt = 0; attempt < 500 && !raw->server.is_running(); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (raw->options.dialogs)
        raw->options.dialogs->attach([raw] { return raw->has_page(); });
    return std::shared_ptr<BridgeServer>(new BridgeServer(std::move(impl)));
}

std::string BridgeServer::address() const { return m_impl->address(); }

int BridgeServer::port() const { return m_impl->port; }
bool BridgeServer::has_page() const { return m_impl->has_page(); }
void BridgeServer::stop() { m_impl->shut_down(); }

void BridgeServer::deliver(const std::string& event, const nlohmann::ordered_json& payload) { m_impl->broadcast(event, payload); }

} // namespace ostrel

#include "shell/http/bridge_server.hpp"

#include <netdb.h>
#include <signal.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>

#include "shell/http/bridge_routes.hpp"
#include "shell/http/calls_answered_by_event.hpp"
#include "shell/http/connection_loop.hpp"
#include "shell/http/http_answer.hpp"
#include "shell/memory_release.hpp"
#include "shell/request_payload.hpp"
#include "util/log.hpp"
#include "util/str_cat.hpp"

namespace ostrel {

namespace {

// The system's largest listening backlog: a burst of connections must not overflow the queue of
// those not yet accepted, where each one refused waits seconds for its retry.
int system_listen_backlog()
{
    int most = SOMAXCONN;
    if (std::ifstream limit("/proc/sys/net/core/somaxconn"); limit >> most && most > 0)
        return most;
    return SOMAXCONN;
}

// A listening socket on `host`:`port` (0: a free port), and the port it got; -1 when it could not.
std::pair<int, int> listen_on(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return {-1, -1};
    int fd = -1;
    for (addrinfo* address = found; address && fd < 0; address = address->ai_next) {
        fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0)
            continue;
        // A restart binds the port again while the last run's connections are still closing.
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // Answers go out at once: with Nagle's algorithm a small write waits for the acknowledgement
        // of the one before, which a client delays by some 40 ms. Accepted sockets inherit it.
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (::bind(fd, address->ai_addr, address->ai_addrlen) != 0 || ::listen(fd, system_listen_backlog()) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0)
        return {-1, -1};
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    const int bound_port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(bound).sin6_port)
                                                       : ntohs(reinterpret_cast<sockaddr_in&>(bound).sin_port);
    return {fd, bound_port};
}

std::string json_text(const nlohmann::ordered_json& value) { return value.dump(); }

// The calls whose answer is given and not yet sent. A stop first lets these go out: the answer to
// an exit or a restart is one of them.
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

// Where a call's answer is left for the call thread, which waits for it. Most commands answer on
// that thread itself, before it waits: giving then wakes nobody.
class AnswerSlot {
public:
    void give(CallAnswer answer)
    {
        {
            std::lock_guard lock(m_mutex);
            m_answer = std::move(answer);
        }
        m_given.notify_one();
    }

    CallAnswer take()
    {
        std::unique_lock lock(m_mutex);
        m_given.wait(lock, [&] { return m_answer.has_value(); });
        return std::move(*m_answer);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_given;
    std::optional<CallAnswer> m_answer;
};

// What a page that asks for the answer of a call the bridge does not know (any longer) is told: the
// program stopped (or its page was gone) before the call ended.
constexpr std::string_view kCallNotKnown = "Ostrel stopped this before it finished. Try again.";

AnswerHead json_head(int status)
{
    AnswerHead head;
    head.status = status;
    head.content_type = "application/json";
    return head;
}

HeadVerdict refusal(int status, std::string_view message, bool close = false)
{
    HeadVerdict verdict;
    verdict.kind = HeadVerdict::Kind::Answer;
    verdict.answer_head = json_head(status);
    verdict.answer_head.close = close;
    verdict.answer_body = json_text(nlohmann::ordered_json(std::string(message)));
    return verdict;
}

} // namespace

struct BridgeServer::Impl {
    const EmbeddedAssets& assets;
    InvocationHandler handler;
    BridgeOptions options;
    std::shared_ptr<BridgeSessions> sessions;
    mutable std::mutex code_mutex;
    std::string printed_code;
    int port = 0;
    std::unique_ptr<ConnectionLoop> loop;
    CallsAnsweredByEvent calls_answered_by_event{[this](const std::string& page, const std::string& call) {
        if (loop)
            loop->deliver(event_message("bridge:answered", {{"call", call}}),
                          [&page](const std::string& stream_page) { return stream_page == page; });
    }};
    std::once_flag stopped;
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

    bool has_page() const { return loop && loop->has_stream(); }

    // The Host header must name this server on the loopback address: a page of another site that
    // resolves its own name to 127.0.0.1 (DNS rebinding) sends its own name and is refused.
    bool host_allowed(std::string_view host) const
    {
        const auto suffix = ":" + std::to_string(port);
        return host == options.bind_host + suffix || host == "localhost" + suffix;
    }

    bool origin_allowed(const HttpRequest& head) const
    {
        if (!head.has_header("origin"))
            return true;
        const std::string_view origin = head.header("origin");
        const auto suffix = ":" + std::to_string(port);
        return origin == "http://" + options.bind_host + suffix || origin == "http://localhost" + suffix;
    }

    ConnectionLoop::Hooks hooks()
    {
        ConnectionLoop::Hooks hooks;
        hooks.on_head = [this](const HttpRequest& head) { return check_head(head); };
        hooks.on_request = [this](Connection& connection, HttpRequest request) {
            return answer_request(connection, std::move(request));
        };
        hooks.on_stream_opened = [this](const std::string& page) { calls_answered_by_event.stream_opened(page); };
        hooks.on_stream_closed = [this](const std::string& page) { calls_answered_by_event.stream_closed(page); };
        hooks.on_tick = [this](LoopClock::time_point now) { calls_answered_by_event.check(now); };
        hooks.wants_ticks = [this] { return calls_answered_by_event.has_calls(); };
        return hooks;
    }

    // Every request's head, before any body is let in: the Host, the Origin and the session's token
    // decide whether it may reach anything; page files, refusals and the event stream are the
    // loop's to answer, everything else a call's.
    HeadVerdict check_head(const HttpRequest& head) const
    {
        if (!host_allowed(head.header("host"))) {
            log::get("ostrel_lib::shell::bridge")->warn("bridge refused a request with host {}", head.header("host"));
            return refusal(403, "This address does not serve Ostrel.");
        }
        const bool needs_token = bridge_path_needs_token(head.path);
        if ((needs_token || head.path == "/session") && !origin_allowed(head)) {
            log::get("ostrel_lib::shell::bridge")->warn("bridge refused a request from origin {}", head.header("origin"));
            return refusal(403, "Requests from another origin are refused.");
        }
        bool has_session = false;
        if (needs_token) {
            const std::string token(head.path == "/events" ? head.query_value("token") : head.header("x-ostrel-token"));
            if (!sessions->accepts(token))
                return refusal(403, "This request does not carry the session's token.");
            has_session = true;
        }
        // Refused from the announced length, before the body is read.
        std::string reason;
        if (const auto framing = body_framing(head, &reason);
            framing && framing->kind == BodyFraming::Kind::Length && framing->length > kMaxRequestBodyBytes)
            return refusal(413, kRequestBodyTooLarge, true);
        HeadVerdict verdict;
        verdict.has_session = has_session;
        if (head.method == "GET" && head.path == "/events") {
            verdict.kind = HeadVerdict::Kind::Stream;
            verdict.stream_opening = open_event_stream();
            verdict.stream_page = page_key(head.query_value("token"), head.query_value("page"));
            return verdict;
        }
        if (head.method == "POST" && (needs_token || head.path == "/session"))
            return verdict; // a call
        if (head.method == "GET" || head.method == "HEAD") {
            verdict = serve_asset(head);
            verdict.has_session = has_session;
            return verdict;
        }
        verdict = refusal(404, "Not found");
        verdict.has_session = has_session;
        return verdict;
    }

    // The stream's head and first bytes. The body runs until the connection closes.
    std::string open_event_stream() const
    {
        // A stream the bridge had to close is opened again a second later: the page's long calls
        // wait that long for it (calls_answered_by_event.hpp).
        std::string opening =
            "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n"
            ": open\nretry: 1000\n\n";
        // A page of the same program is already open in another tab: the newcomer is told, so that
        // two pages do not edit the same documents behind each other's back.
        if (has_page())
            opening += event_message("bridge:open-elsewhere", nullptr);
        return opening;
    }

    static std::string event_message(const std::string& event, const nlohmann::ordered_json& payload)
    {
        return "data: " + nlohmann::ordered_json{{"event", event}, {"payload", payload}}.dump() + "\n\n";
    }

    HeadVerdict serve_asset(const HttpRequest& head) const
    {
        HeadVerdict verdict;
        verdict.kind = HeadVerdict::Kind::Answer;
        verdict.head_only = head.method == "HEAD";
        const EmbeddedAsset* asset = assets.serve(head.path);
        if (!asset) {
            verdict.answer_head.status = 404;
            verdict.answer_head.content_type = "text/plain";
            verdict.answer_body = "Not found";
            return verdict;
        }
        verdict.answer_head.content_type = std::string(asset->mime);
        // The origin the page was loaded from (the Host header names this server, checked above).
        for (auto& header : page_file_headers(options.content_security_policy, str_cat("http://", head.header("host"))))
            verdict.answer_head.headers.push_back(std::move(header));
        // Only the build's files keep their content under their name; the page and the files made at
        // start-up are asked for again on every load.
        const bool fixed = asset->path != "/index.html" && !asset->generated;
        verdict.answer_head.headers.emplace_back("Cache-Control", fixed ? "public, max-age=31536000, immutable" : "no-cache");
        if (head.header("accept-encoding").find("gzip") != std::string_view::npos) {
            // The gzip bytes the file is kept in, as they are: they live as long as the program.
            verdict.answer_head.headers.emplace_back("Content-Encoding", "gzip");
            verdict.answer_view = asset->gzip;
        } else {
            verdict.answer_body = EmbeddedAssets::inflate(*asset);
        }
        return verdict;
    }

    // A call thread's request: a command, or one of the bridge's own routes.
    AfterAnswer answer_request(Connection& connection, HttpRequest request)
    {
        SocketWriter writer(connection.fd, kWriteStall, request.wants_close());
        if (request.path.starts_with("/ipc/"))
            return answer_ipc(connection, writer, std::move(request));
        if (request.path.starts_with("/calls/"))
            return answer_calls_route(writer, request);
        const std::string_view body(reinterpret_cast<const char*>(request.body.data()), request.body.size());
        std::optional<RouteAnswer> answer =
            answer_session_route(request.path, body, *sessions, [this](const std::string& code) { code_spent(code); });
        if (!answer && options.dialogs)
            answer = answer_dialog_route(request.path, body, *options.dialogs);
        if (!answer)
            answer = RouteAnswer{404, "Not found"};
        AnswerHead head = json_head(answer->status);
        head.headers.emplace_back("Cache-Control", "no-store");
        return AfterAnswer{!send_answer(writer, head, json_text(answer->value)), {}};
    }

    // POST /calls/answer {"call"}: the answer of a call answered over the event stream (202 while
    // it runs); POST /calls/drop {"call"}: the page gave it up.
    AfterAnswer answer_calls_route(SocketWriter& writer, const HttpRequest& request)
    {
        const auto body = nlohmann::json::parse(request.body, nullptr, false);
        const auto call = body.is_object() ? body.find("call") : body.end();
        const std::string page = page_key(request.header("x-ostrel-token"), request.header("x-ostrel-page"));
        if (call == body.end() || !call->is_string())
            return AfterAnswer{!send_answer(writer, json_head(400), json_text("The request names no call.")), {}};
        if (request.path == "/calls/drop") {
            calls_answered_by_event.drop(page, call->get<std::string>());
            return AfterAnswer{!send_answer(writer, json_head(200), std::string("null")), {}};
        }
        if (request.path != "/calls/answer")
            return AfterAnswer{!send_answer(writer, json_head(404), json_text("Not found")), {}};
        CallAnswer answer;
        switch (calls_answered_by_event.take(page, call->get<std::string>(), answer)) {
        case CallsAnsweredByEvent::State::Running:
            return AfterAnswer{!send_answer(writer, json_head(202), std::string("null")), {}};
        case CallsAnsweredByEvent::State::Unknown:
            return AfterAnswer{!send_answer(writer, json_head(400), json_text(std::string(kCallNotKnown))), {}};
        case CallsAnsweredByEvent::State::Answered:
            break;
        }
        const std::size_t before = writer.written();
        const bool sent = send_call_answer(writer, std::move(answer));
        note_work(writer.written() - before);
        return AfterAnswer{!sent, {}};
    }

    AfterAnswer answer_ipc(Connection& connection, SocketWriter& writer, HttpRequest request)
    {
        Invocation invocation;
        invocation.name = request.path.substr(5);
        const std::string content_type(request.header("content-type"));
        // A long call of the page, answered by way of its event stream.
        std::optional<std::pair<std::string, std::string>> answered_by_event;
        if (request.has_header("x-ostrel-call"))
            answered_by_event.emplace(page_key(request.header("x-ostrel-token"), request.header("x-ostrel-page")),
                                      std::string(request.header("x-ostrel-call")));
        const bool ids_valid = is_call_id(request.header("x-ostrel-call")) && is_call_id(request.header("x-ostrel-page"));
        for (auto& [name, value] : request.headers)
            if (name != "x-ostrel-token")
                invocation.headers.try_emplace(name, std::move(value));
        RawBytes body = std::move(request.body);
        const std::size_t body_bytes = body.size();
        // A command's own limit is looked at once the body is read (an answer before the whole body
        // would reach the page as a broken connection, not as the refusal), still before it is
        // parsed, and answered as the command's own refusal of its argument would be.
        const std::string_view body_text(reinterpret_cast<const char*>(body.data()), body.size());
        const BodyLimit limit = body_limit_of(options.body_limits, invocation.name);
        if (auto refused = body_refusal(limit, body_text, !is_bytes_body(content_type)))
            return AfterAnswer{!send_answer(writer, json_head(400), json_text(*refused)), {}};
        auto payload = payload_of_body(std::move(body), content_type, invocation.headers, limit.byte_arrays);
        if (!payload)
            return AfterAnswer{!send_answer(writer, json_head(400), json_text(payload.error().message())), {}};
        invocation.payload = std::move(*payload);
        if (answered_by_event) {
            if (!ids_valid)
                return AfterAnswer{!send_answer(writer, json_head(400), json_text("The call's or the page's id is not one.")), {}};
            return begin_call_answered_by_event(writer, answered_by_event->first, answered_by_event->second,
                                                std::move(invocation));
        }
        auto slot = std::make_shared<AnswerSlot>();
        // Counted as being sent from the moment it is given (the responder answers once).
        auto being_sent = answers_being_sent;
        invocation.responder = std::make_shared<Responder>(
            [slot, being_sent](bool ok, const nlohmann::ordered_json& value) {
                being_sent->begin();
                slot->give({ok, value, {}, {}});
            },
            [slot, being_sent](JsonText&& text) {
                being_sent->begin();
                slot->give({true, nullptr, std::move(text), {}});
            },
            [slot, being_sent](RawBytes&& bytes) {
                being_sent->begin();
                slot->give({true, nullptr, {}, std::move(bytes)});
            });
        // The call thread sends an answer while its command writes the rest.
        invocation.responder->take_unfinished_text();
        invocation.delivered_by_waiting_thread = true;
        // A long call may watch its connection, to stop its work once the client has closed it.
        invocation.watch_caller = [gone = connection.gone] { return gone->get_token(); };
        handler(std::move(invocation));
        CallAnswer answer = slot->take();
        const bool sent = send_call_answer(writer, std::move(answer));
        note_work(body_bytes + writer.written());
        answers_being_sent->end();
        return AfterAnswer{!sent, {}};
    }

    // A long call of the page: accepted at once, run on this thread once its connection is given back,
    // its answer kept for the page, which its event stream tells.
    AfterAnswer begin_call_answered_by_event(SocketWriter& writer, const std::string& page, const std::string& call,
                                             Invocation invocation)
    {
        const auto stop = calls_answered_by_event.begin(page, call);
        if (!stop)
            return AfterAnswer{!send_answer(writer, json_head(400), json_text("The call's id is already in use.")), {}};
        const auto keep = [this, call](CallAnswer answer) { calls_answered_by_event.answered(call, std::move(answer)); };
        // The text is completed before it is kept: nothing of the command's stays open until the
        // page asks for its answer.
        invocation.responder = std::make_shared<Responder>(
            [keep](bool ok, const nlohmann::ordered_json& value) { keep({ok, value, {}, {}}); },
            [keep](JsonText&& text) { keep({true, nullptr, std::move(text), {}}); },
            [keep](RawBytes&& bytes) { keep({true, nullptr, {}, std::move(bytes)}); });
        invocation.delivered_by_waiting_thread = true;
        invocation.watch_caller = [stop = *stop] { return stop; };
        if (!send_answer(writer, json_head(202), std::string("null"))) {
            calls_answered_by_event.drop(page, call);
            return AfterAnswer{true, {}};
        }
        auto owned = std::make_shared<Invocation>(std::move(invocation));
        return AfterAnswer{false, [this, owned] { handler(std::move(*owned)); }};
    }

    static bool send_call_answer(SocketWriter& writer, CallAnswer answer)
    {
        AnswerHead head = json_head(answer.ok ? 200 : 400);
        if (answer.text && answer.text->rest) {
            // Sent while its command writes it.
            head.content_type = "application/json; charset=utf-8";
            return send_streamed_answer(writer, head, std::move(answer.text->pieces), std::move(answer.text->rest));
        }
        if (answer.text) {
            // Sent piece after piece, as its command wrote it.
            const std::vector<std::string_view> pieces(answer.text->pieces.begin(), answer.text->pieces.end());
            return send_answer(writer, head, pieces);
        }
        if (!answer.bytes && answer.ok && answer.value.is_binary()) // from a handler that answered its responder itself
            answer.bytes = std::move(static_cast<RawBytes&>(answer.value.get_binary()));
        if (answer.bytes) {
            // A byte answer (a file's bytes) travels as the body itself, not as JSON.
            head.content_type = "application/octet-stream";
            const std::string_view bytes(reinterpret_cast<const char*>(answer.bytes->data()), answer.bytes->size());
            return send_answer(writer, head, std::span<const std::string_view>(&bytes, 1));
        }
        std::string json_body = answer.value.dump();
        answer.value = nullptr; // the answer's tree goes now, not after the body was sent
        return send_answer(writer, head, json_body);
    }

    void broadcast(const std::string& event, const nlohmann::ordered_json& payload)
    {
        if (loop)
            loop->deliver(event_message(event, payload));
    }

    void shut_down()
    {
        std::call_once(stopped, [this] {
            if (options.dialogs)
                options.dialogs->detach();
            if (!loop)
                return;
            loop->end_streams();
            calls_answered_by_event.stop_all();
            answers_being_sent->wait_until_sent(std::chrono::seconds(30));
            loop->stop();
        });
    }
};

BridgeServer::BridgeServer(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

BridgeServer::~BridgeServer() { m_impl->shut_down(); }

Result<std::shared_ptr<BridgeServer>> BridgeServer::start(const EmbeddedAssets& assets, InvocationHandler handler,
                                                          BridgeOptions options)
{
    // A write to a pipe whose reader has gone (the announced addresses on standard output, which a
    // script may have stopped reading) must fail, not end the program. The sockets' writes ask it
    // for themselves.
    ::signal(SIGPIPE, SIG_IGN);
    auto impl = std::make_unique<Impl>(assets, std::move(handler), std::move(options));
    const auto [listening, port] = listen_on(impl->options.bind_host, impl->options.port);
    if (listening < 0)
        return fail("Could not listen on ", impl->options.bind_host, ":", impl->options.port,
                    " (is another copy of Ostrel serving there?)");
    impl->port = port;
    impl->loop = std::make_unique<ConnectionLoop>(listening, impl->hooks());
    OSTREL_TRY_VOID(impl->loop->start());
    auto* raw = impl.get();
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

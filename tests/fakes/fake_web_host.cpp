/*
 * Serves scripted replies over TLS on a loopback port. script and load_script fill the routes;
 * handle, on httplib's worker threads, records the request, picks the route's next reply under
 * m_mutex, waits out its delay, and then hands httplib a provider that produces the body in pieces
 * after handle has returned. stop sets m_stopping and wakes the delayed handlers through m_changed
 * before it ends the server and joins its thread.
 */
#include "fakes/fake_web_host.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include <httplib.h>

namespace ostrel::fakes {

namespace {

constexpr std::string_view kPattern = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\n";

// The bytes [offset, offset + length) of the reply's body.
std::string body_slice(const WebReply& reply, std::size_t offset, std::size_t length)
{
    // The clamp matters because substr throws when the start lies past the end; clamped, it yields
    // an empty piece.
    if (!reply.generated_size)
        return reply.body.substr(std::min(offset, reply.body.size()), length);
    std::string out;
    out.reserve(length);
    // The pattern has 63 characters, so offset 62 gives the newline and offset 63 starts again at
    // "0". Nothing here stops at generated_size: callers must cut `length` to the body's size.
    for (std::size_t at = offset; at < offset + length; ++at)
        out += kPattern[at % kPattern.size()];
    return out;
}

// A generated size wins over `body` even when it is 0.
std::size_t body_size(const WebReply& reply) { return reply.generated_size.value_or(reply.body.size()); }

std::string header_value(const WebReply& reply, std::string_view name)
{
    // The first match wins, whatever its letter case. std::equal gets both ends of both ranges, so
    // a name that is only a prefix of the other does not match.
    for (const auto& [key, value] : reply.headers)
        if (std::equal(key.begin(), key.end(), name.begin(), name.end(),
                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); }))
            return value;
    return {};
}

} // namespace

WebReply WebReply::file(std::string body, std::string content_type)
{
    WebReply reply;
    reply.body = std::move(body);
    if (!content_type.empty())
        reply.headers.emplace_back("Content-Type", std::move(content_type));
    return reply;
}

WebReply WebReply::redirect(int status, std::string location)
{
    WebReply reply;
    reply.status = status;
    if (!location.empty())
        reply.headers.emplace_back("Location", std::move(location));
    return reply;
}

WebReply WebReply::from_json(const nlohmann::ordered_json& item)
{
    if (!item.is_object())
        throw std::runtime_error("fake web host script: a reply must be an object");
    WebReply reply;
    reply.status = item.value("status", 200);
    // Kept in a named variable because items() refers to the object it is called on, and value()
    // returns a temporary.
    const auto headers = item.value("headers", nlohmann::ordered_json::object());
    for (const auto& [name, value] : headers.items())
        reply.headers.emplace_back(name, value.get<std::string>());
    reply.body = item.value("body", std::string());
    if (item.contains("size"))
        reply.generated_size = item["size"].get<std::size_t>();
    reply.send_length = item.value("send_length", true);
    if (item.contains("declared_length"))
        reply.declared_length = item["declared_length"].get<std::size_t>();
    reply.delay = std::chrono::milliseconds(item.value("delay_ms", 0));
    return reply;
}

nlohmann::ordered_json WebRequest::to_json() const
{
    // A request without a User-Agent gives null, which keeps it apart from one that sent an empty
    // header.
    return {{"path", path}, {"host", host}, {"user_agent", user_agent ? nlohmann::ordered_json(*user_agent) : nlohmann::ordered_json()}};
}

// m_server is built from m_certificates, so the certificates must stay declared first in the
// class.
FakeWebHost::FakeWebHost(std::vector<std::string> host_names)
    : m_certificates(host_names)
    , m_server(std::make_unique<httplib::SSLServer>(m_certificates.leaf(), m_certificates.leaf_key()))
{
    if (!m_server->is_valid())
        throw std::runtime_error("the fake web host cannot set up TLS");
    // A delayed reply keeps its worker for the whole wait; with four workers, other requests are
    // still answered meanwhile. httplib takes ownership of the pool.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(4); };
    m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("the fake web host cannot listen on 127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeWebHost::~FakeWebHost() { stop(); }

std::string FakeWebHost::origin(const std::string& host) const { return "https://" + host + ":" + std::to_string(m_port); }

void FakeWebHost::write_ca_file(const std::string& path) const
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << ca_pem();
    // One check covers the open as well: a stream that failed to open stays failed through the
    // write.
    if (!file)
        throw std::runtime_error("the fake web host cannot write its CA to " + path);
}

// Replaces the path's earlier route and starts again at its first reply. `replies` must not be
// empty, as handle indexes the last one by size() - 1.
void FakeWebHost::script(const std::string& path, std::vector<WebReply> replies)
{
    std::lock_guard lock(m_mutex);
    m_routes[path] = Route{std::move(replies), 0};
}

void FakeWebHost::load_script(const nlohmann::ordered_json& document)
{
    const auto routes = document.value("routes", nlohmann::ordered_json::array());
    for (const auto& route : routes) {
        std::vector<WebReply> replies;
        const auto items = route.value("replies", nlohmann::ordered_json::array());
        for (const auto& reply : items)
            replies.push_back(WebReply::from_json(reply));
        // Routes listed before a faulty one are already in place when this throws.
        if (replies.empty() || !route.contains("path"))
            throw std::runtime_error("fake web host script: a route needs a `path` and a non-empty list `replies`");
        script(route["path"].get<std::string>(), std::move(replies));
    }
}

std::vector<WebRequest> FakeWebHost::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void FakeWebHost::stop()
{
    {
        // Set under the mutex so that a handler between checking m_stopping and going to sleep
        // cannot miss the wake-up. The wake-up comes before the join because the listening thread
        // waits for its workers, and so for their delays.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

void FakeWebHost::handle(const httplib::Request& request, httplib::Response& response)
{
    WebReply reply;
    {
        std::unique_lock lock(m_mutex);
        WebRequest recorded;
        recorded.path = request.path;
        recorded.host = request.get_header_value("Host");
        if (request.has_header("User-Agent"))
            recorded.user_agent = request.get_header_value("User-Agent");
        // httplib adds these four entries to the headers itself; the client did not send them.
        for (const auto& [name, value] : request.headers)
            if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT")
                recorded.headers.emplace_back(name, value);
        m_requests.push_back(std::move(recorded));
        auto route = m_routes.find(request.path);
        if (route == m_routes.end()) {
            response.status = 404;
            response.set_content("no route for " + request.path, "text/plain");
            return;
        }
        auto& replies = route->second;
        // With two replies, successive requests take index 0, 1, 1 and so on. The reply is copied
        // because script may replace the route once the lock is released.
        reply = replies.replies[std::min(replies.next, replies.replies.size() - 1)];
        ++replies.next;
        // The wait releases the mutex, so other requests proceed and find `next` already advanced.
        // It returns true only when the host is stopping, and the scripted reply is then dropped.
        if (reply.delay.count() > 0 && m_changed.wait_for(lock, reply.delay, [this] { return m_stopping; }))
            return;
    }

    response.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        if (name != "Content-Type")
            response.set_header(name, value);
    const std::string content_type = header_value(reply, "Content-Type");
    const std::size_t size = body_size(reply);
    auto shared = std::make_shared<WebReply>(std::move(reply));
    // A declared length takes precedence over send_length. With 10 declared and the body "abc",
    // the first call sends 3 bytes and the call at offset 3 fails.
    if (shared->declared_length) {
        response.set_content_provider(*shared->declared_length, content_type,
                                      [shared, size](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          if (offset >= size)
                                              return false; // the declared rest never comes: the connection closes
                                          const auto piece = body_slice(*shared, offset, std::min(length, size - offset));
                                          return sink.write(piece.data(), piece.size());
                                      });
    } else if (!shared->send_length) {
        // The count lives behind a shared pointer so that copies of the provider go on from the
        // same place. A body of 100000 bytes goes out as 65536 and 34464, then done.
        auto sent = std::make_shared<std::size_t>(0);
        response.set_chunked_content_provider(content_type, [shared, size, sent](std::size_t, httplib::DataSink& sink) {
            if (*sent >= size) {
                sink.done();
                return true;
            }
            const std::size_t length = std::min<std::size_t>(64 * 1024, size - *sent);
            const auto piece = body_slice(*shared, *sent, length);
            *sent += length;
            return sink.write(piece.data(), piece.size());
        });
    } else if (size > 0 || !content_type.empty()) {
        response.set_content_provider(size, content_type, [shared, size](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // At most 64 KiB is built per call, so a large generated body never sits in memory
            // whole; httplib calls again with the advanced offset.
            const auto piece = body_slice(*shared, offset, std::min<std::size_t>(std::min<std::size_t>(length, 64 * 1024), size - offset));
            return sink.write(piece.data(), piece.size());
        });
    }
    // The provider setters store a Content-Type header even when the type is empty, so it is taken
    // out again here.
    if (content_type.empty())
        response.headers.erase("Content-Type");
}

} // namespace ostrel::fakes

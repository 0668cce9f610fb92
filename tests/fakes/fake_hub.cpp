/*
 * Serves scripted replies and files over TLS on a loopback port and keeps a record of each request
 * it handles. handle() notes the request and picks a file or the route's next reply under the
 * mutex, then does the slow work (observer, delay, sending) on its own copies without it.
 * serve_file() decides between a redirect, a range and the whole file, and leaves the sending to a
 * callback that the server runs later. Delays and stalls wait in pause(), which stop() wakes so
 * that the server thread can be joined.
 */
#include "fakes/fake_hub.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <httplib.h>

namespace ostrel::fakes {

namespace {

constexpr std::string_view kStoragePrefix = "/storage";

// Keeps a missing header apart from an empty one, which get_header_value alone cannot do.
// to_json() shows the difference as null against "".
std::optional<std::string> header_of(const httplib::Request& request, const char* name)
{
    if (!request.has_header(name))
        return std::nullopt;
    return request.get_header_value(name);
}

// "bytes=<start>-" or "bytes=<start>-<end>"; none for any other form.
std::optional<std::pair<std::size_t, std::optional<std::size_t>>> parse_range(const std::string& text)
{
    if (!text.starts_with("bytes="))
        return std::nullopt;
    // The search starts after "bytes=", which is six characters long. In "bytes=100-199" the dash
    // is at 9, so the start is the three characters "100". A dash at 6 means there is no start, as
    // in "bytes=-500", and that form is not handled.
    const auto dash = text.find('-', 6);
    if (dash == std::string::npos || dash == 6)
        return std::nullopt;
    // stoull throws when there are no digits or the number is too large. Either way the header is
    // treated as unreadable, and serve_file then sends the whole file.
    try {
        const std::size_t start = std::stoull(text.substr(6, dash - 6));
        if (dash + 1 == text.size())
            return std::pair{start, std::optional<std::size_t>()};
        return std::pair{start, std::optional<std::size_t>(std::stoull(text.substr(dash + 1)))};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Without a query the decoded path is enough. With one, the raw target is recorded, so a test can
// compare the query exactly as it was sent.
std::string target_of(const httplib::Request& request)
{
    if (request.params.empty())
        return request.path;
    // The query as the client wrote it: httplib keeps the raw target.
    return request.target.empty() ? request.path : request.target;
}

} // namespace

nlohmann::ordered_json HubRequest::to_json() const
{
    auto optional = [](const std::optional<std::string>& value) {
        return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
    };
    return {{"method", method},         {"target", target},
            {"host", host},             {"range", optional(range)},
            {"authorization", optional(authorization)}, {"user_agent", optional(user_agent)}};
}

// The certificate is read while m_server is being built, so m_certificates has to be declared
// before m_server in the class: members are initialised in that order.
FakeHub::FakeHub() : m_server(std::make_unique<httplib::SSLServer>(m_certificates.leaf(), m_certificates.leaf_key()))
{
    if (!m_server->is_valid())
        throw std::runtime_error("the fake hub cannot set up TLS");
    // Four workers let other requests go on while one is held in a delay or a stall. The server
    // takes over the pool and deletes it.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(4); };
    m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("the fake hub cannot listen on 127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Returns to the caller only when the accept loop is running, so that stop() has a running
    // server to end.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeHub::~FakeHub() { stop(); }

std::string FakeHub::origin() const { return "https://127.0.0.1:" + std::to_string(m_port); }
// Same port under another host name, so that a client sees a redirect between the two as leading
// to a different host.
std::string FakeHub::other_origin() const { return "https://localhost:" + std::to_string(m_port); }

void FakeHub::write_ca_file(const std::string& path) const
{
    // A file that could not be opened is caught by the check below as well, since writing to a
    // failed stream leaves it failed.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << ca_pem();
    if (!file)
        throw std::runtime_error("the fake hub cannot write its CA to " + path);
}

// Replaces the whole route and starts again at the first reply. The path is compared with the full
// request path, so a route under "/storage" has to include that prefix.
void FakeHub::script(const std::string& path, std::vector<ScriptedReply> replies)
{
    std::lock_guard lock(m_mutex);
    m_routes[path] = Route{std::move(replies), 0};
}

// Builds the path that a client asks for: repo "a/b", revision "main" and path "c.bin" give
// "/a/b/resolve/main/c.bin". The storage prefix is left out, because handle() removes it before
// the lookup, so one entry serves both addresses.
void FakeHub::add_file(const std::string& repo, const std::string& revision, const std::string& path, HubFile file)
{
    std::lock_guard lock(m_mutex);
    m_files["/" + repo + "/resolve/" + revision + "/" + path] = std::move(file);
}

namespace {

} // namespace

// Entries take effect one at a time as they are read. When a later one throws, the routes and
// files before it stay in place.
void FakeHub::load_script(const nlohmann::ordered_json& document)
{
    if (!document.is_object())
        throw std::runtime_error("fake hub script: expected an object");
    for (const auto& route : document.value("routes", nlohmann::ordered_json::array())) {
        // A missing `path` gives a null value, which fails the text check just like a value of the
        // wrong type.
        if (!route.is_object() || !route.value("path", nlohmann::ordered_json()).is_string())
            throw std::runtime_error("fake hub script: a route needs a text `path`");
        std::vector<ScriptedReply> replies;
        for (const auto& reply : route.value("replies", nlohmann::ordered_json::array()))
            replies.push_back(ScriptedReply::from_json(reply, "route " + route["path"].get<std::string>()));
        if (replies.empty())
            throw std::runtime_error("fake hub script: a route needs a non-empty list `replies`");
        script(route["path"].get<std::string>(), std::move(replies));
    }
    for (const auto& item : document.value("files", nlohmann::ordered_json::array())) {
        HubFile file;
        file.bytes = item.value("text", std::string());
        if (item.contains("source")) {
            file.source_path = item["source"].get<std::string>();
            // Opened once here only to test it, so that a wrong path fails while loading and not
            // in the middle of a download. The contents are read later, for each request.
            if (!std::ifstream(file.source_path, std::ios::binary))
                throw std::runtime_error("fake hub script: cannot read " + file.source_path);
        }
        file.honour_range = item.value("honour_range", true);
        file.send_length = item.value("send_length", true);
        if (item.contains("stall_after"))
            file.stall_after = item["stall_after"].get<std::size_t>();
        file.redirect_host = item.value("redirect_host", std::string());
        add_file(item.value("repo", std::string()), item.value("revision", std::string("main")), item.value("path", std::string()),
                 std::move(file));
    }
}

// Returns a copy, which the caller can go through while the server adds more requests.
std::vector<HubRequest> FakeHub::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void FakeHub::clear_requests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void FakeHub::on_request(std::function<void(const HubRequest&)> observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

// Returns true when the full time has passed and false when the hub is stopping. The wait gives up
// the mutex, so other requests go on meanwhile. Testing m_stopping as the condition means that a
// pause begun after stop() ends at once.
bool FakeHub::pause(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    return !m_changed.wait_for(lock, duration, [&] { return m_stopping; });
}

// The flag is set and the waiters are woken before the server is stopped. Otherwise the join would
// wait for a handler in a delay or in a stall of minutes. The lock is released first, because
// those handlers need it to wake up. A second call finds no joinable thread and does nothing more.
void FakeHub::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

void FakeHub::handle(const httplib::Request& request, httplib::Response& response)
{
    // Ranges are the scenario's to answer: httplib would otherwise cut every body by itself.
    const_cast<httplib::Request&>(request).ranges.clear();

    HubRequest recorded{request.method, target_of(request), request.get_header_value("Host"), header_of(request, "Range"),
                        header_of(request, "Authorization"), header_of(request, "User-Agent")};
    std::optional<ScriptedReply> reply;
    std::optional<HubFile> file;
    std::function<void(const HubRequest&)> observer;
    std::string path = request.path;
    // Only the file lookup uses the shortened path; routes below are looked up by the full request
    // path.
    const bool from_storage = path.starts_with(kStoragePrefix);
    if (from_storage)
        path = path.substr(kStoragePrefix.size());
    {
        // Everything needed later is copied out here. The observer may then call script() or
        // requests(), and a delay can wait in pause(), without meeting a mutex that is already
        // held.
        std::lock_guard lock(m_mutex);
        m_requests.push_back(recorded);
        observer = m_observer;
        // A file wins over a route with the same path, and the route's position does not move.
        if (auto found = m_files.find(path); found != m_files.end()) {
            file = found->second;
        } else if (auto route = m_routes.find(request.path); route != m_routes.end() && !route->second.replies.empty()) {
            auto& replies = route->second.replies;
            // The last reply repeats once the list is used up: with two replies, the requests get
            // 0, 1, 1, 1 and so on.
            reply = replies[std::min(route->second.next, replies.size() - 1)];
            ++route->second.next;
        }
    }
    // Runs on the server's worker thread before any answer is set. The reply has already been
    // picked, so a script() call made here counts from the next request.
    if (observer)
        observer(recorded);

    if (file) {
        serve_file(request, response, *file, path, from_storage);
        return;
    }
    if (!reply) {
        response.status = 404;
        response.set_content(R"({"error":"the fake hub has no reply for )" + request.path + "\"}", "application/json");
        return;
    }
    // The delay ends early only when the hub is stopping. The scripted reply is then given up for
    // a 503.
    if (reply->delay.count() > 0 && !pause(reply->delay)) {
        response.status = 503;
        return;
    }
    response.status = reply->status;
    for (const auto& [name, value] : reply->headers)
        response.set_header(name, value);
    // A redirect starting with "/" is completed with this hub's origin, because a script cannot
    // know the port in advance. Other values are sent as written.
    if (!reply->redirect.empty())
        response.set_header("Location", reply->redirect.starts_with("/") ? origin() + reply->redirect : reply->redirect);
    response.set_content(reply->body, reply->content_type);
}

void FakeHub::serve_file(const httplib::Request& request, httplib::Response& response, const HubFile& file,
                         const std::string& path, bool from_storage)
{
    // Requests that already came through the storage prefix are not redirected again, which would
    // loop. A request for "/r/resolve/main/f?x=1" is sent to "/storage/r/resolve/main/f?x=1" on
    // the other host, with its query kept.
    if (!file.redirect_host.empty() && !from_storage) {
        std::string location = "https://" + file.redirect_host + ":" + std::to_string(m_port) + std::string(kStoragePrefix) + path;
        if (request.target.find('?') != std::string::npos)
            location += request.target.substr(request.target.find('?'));
        response.status = 302;
        response.set_header("Location", location);
        return;
    }
    std::error_code size_error;
    const std::size_t size = file.source_path.empty() ? file.bytes.size()
                                                      : static_cast<std::size_t>(std::filesystem::file_size(file.source_path, size_error));
    std::size_t start = 0;
    std::size_t end = size; // one past the last byte sent
    response.status = 200;
    // A range that is switched off for this file, or that cannot be parsed, leaves status 200 and
    // the whole file. This is how a test gets a server that ignores a resume.
    if (const auto range = header_of(request, "Range"); range && file.honour_range) {
        if (const auto parsed = parse_range(*range)) {
            // A start equal to the size is refused too, since no byte is left to send: for 10
            // bytes, "bytes=10-" gives 416. An empty file therefore refuses every range.
            if (parsed->first >= size) {
                response.status = 416;
                response.set_header("Content-Range", "bytes */" + std::to_string(size));
                return;
            }
            start = parsed->first;
            // The header names the last byte, while `end` is one past it. For 1000 bytes,
            // "bytes=100-199" gives end 200, a length of 100 and "bytes 100-199/1000". An end
            // beyond the file is cut to its size.
            if (parsed->second)
                end = std::min(end, *parsed->second + 1);
            response.status = 206;
            response.set_header("Content-Range", "bytes " + std::to_string(start) + "-" + std::to_string(end - 1) + "/" +
                                                     std::to_string(size));
        }
    }
    // The bytes from `start` to `end`: a copy of the in-memory file, or reads of the file on disk.
    const std::size_t length = end - start;
    // The provider runs after this method has returned, when `file` is gone, so it holds the data
    // through shared pointers. They also keep the callback copyable, which std::function requires
    // and a plain ifstream would prevent.
    auto body = file.source_path.empty() ? std::make_shared<std::string>(file.bytes.substr(start, length)) : nullptr;
    auto disk = file.source_path.empty() ? nullptr : std::make_shared<std::ifstream>(file.source_path, std::ios::binary);
    const auto stall_after = file.stall_after;
    auto provide = [this, body, disk, start, length, stall_after](std::size_t offset, httplib::DataSink& sink) {
        // The stall is counted from the start of this reply, not of the file. A value at or beyond
        // the length never takes effect, and the reply ends normally.
        const std::size_t stop_at = stall_after ? std::min(*stall_after, length) : length;
        if (offset >= stop_at) {
            if (stop_at < length) {
                pause(std::chrono::minutes(5)); // the stall: ends when the hub stops
                // Returning false breaks off the transfer, so the client sees a cut connection and
                // not a complete body.
                return false;
            }
            sink.done();
            return true;
        }
        // At most 64 KiB go out per call, and the server calls again with the new offset. 150000
        // bytes are sent as 65536, 65536 and 18928.
        const std::size_t piece = std::min<std::size_t>(stop_at - offset, 64 * 1024);
        if (body)
            return sink.write(body->data() + offset, piece);
        std::string bytes(piece, '\0');
        // Offsets count from the start of the range, so `start` is added for the file on disk. The
        // in-memory copy above already begins there.
        disk->seekg(static_cast<std::streamoff>(start + offset));
        disk->read(bytes.data(), static_cast<std::streamsize>(piece));
        // A short read, for instance when the file has shrunk, ends the transfer instead of
        // sending the zeros left in the buffer.
        return disk->gcount() == static_cast<std::streamsize>(piece) && sink.write(bytes.data(), piece);
    };
    // With a length the client learns the size in advance. Without one the body is chunked, and
    // the sink.done() call above is what marks its end.
    if (file.send_length)
        response.set_content_provider(length, "application/octet-stream",
                                      [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) { return provide(offset, sink); });
    else
        response.set_chunked_content_provider("application/octet-stream", provide);
}

} // namespace ostrel::fakes

/*
 * Runs an HTTP server on a background thread and answers each request from a table of scripted
 * replies, keyed by exact method and path. A script enters as ready-made replies or as JSON, which
 * is checked key by key. A request is first matched to its next reply and recorded under one
 * mutex, then shown to the observer, and only then delayed and answered without the lock. The same
 * mutex and condition variable serve threads waiting for requests and handlers sleeping through a
 * delay, so stopping can wake them before the server thread is joined.
 */
#include "fakes/fake_server.hpp"

#include "fakes/maker_api_rules.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include <httplib.h>
#include <openssl/evp.h>

namespace ostrel::fakes {

namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    // The size test comes first because std::equal reads as many characters of `b` as `a` has. The
    // casts are needed because std::tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Entries the server adds to a request's headers itself; they were not sent by the client.
bool is_server_entry(const std::string& name)
{
    // httplib puts these entries among the request's headers. The match is by exact name, so a
    // header a client sends under one of these names is left out as well.
    for (std::string_view own : {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"})
        if (name == own)
            return true;
    return false;
}

nlohmann::ordered_json no_script_body(const std::string& method, const std::string& path)
{
    return {{"code", "NO_SCRIPT"}, {"error", "the fake server has no reply for " + method + " " + path}};
}

std::runtime_error script_error(const std::string& where, const std::string& what)
{
    return std::runtime_error("fake server script, " + where + ": " + what);
}

ScriptedReply reply_from_json(const nlohmann::ordered_json& item, const std::string& where)
{
    if (!item.is_object())
        throw script_error(where, "a reply must be an object");
    ScriptedReply reply;
    for (const auto& [key, value] : item.items()) {
        // The type test is part of each condition, so a known key with a wrong value, such as
        // "status": "200", falls through to the final error. Delays must be unsigned: -5 and 1.5
        // are refused. "json" and "body" fill the same field, so the later one in the object wins.
        if (key == "status" && value.is_number_integer())
            reply.status = value.get<int>();
        else if (key == "json")
            reply.body = value.dump();
        else if (key == "body" && value.is_string())
            reply.body = value.get<std::string>();
        else if (key == "content_type" && value.is_string())
            reply.content_type = value.get<std::string>();
        else if (key == "delay_ms" && value.is_number_unsigned())
            reply.delay = std::chrono::milliseconds(value.get<std::int64_t>());
        else if (key == "redirect" && value.is_string())
            reply.redirect = value.get<std::string>();
        else if (key == "chunk_delay_ms" && value.is_number_unsigned())
            reply.chunk_delay = std::chrono::milliseconds(value.get<std::int64_t>());
        else if (key == "chunks" && value.is_array())
            for (const auto& chunk : value) {
                if (!chunk.is_string())
                    throw script_error(where, "chunks must be strings");
                reply.chunks.push_back(chunk.get<std::string>());
            }
        else if (key == "headers" && value.is_object())
            for (const auto& [name, header] : value.items()) {
                if (!header.is_string())
                    throw script_error(where, "header values must be strings");
                reply.headers.emplace_back(name, header.get<std::string>());
            }
        else
            throw script_error(where, "unknown or mistyped key `" + key + "`");
    }
    // Decided after the loop because "status" may come before or after "redirect": {"redirect":
    // "/x"} gives 302, while adding "status": 307 keeps 307.
    if (!reply.redirect.empty() && !item.contains("status"))
        reply.status = 302;
    return reply;
}

} // namespace

ScriptedReply ScriptedReply::from_json(const nlohmann::ordered_json& item, const std::string& where)
{
    return reply_from_json(item, where);
}

ScriptedReply ScriptedReply::json(int status, const nlohmann::ordered_json& body)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = body.dump();
    return reply;
}

ScriptedReply ScriptedReply::text(int status, std::string body, std::string content_type)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.content_type = std::move(content_type);
    return reply;
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const
{
    // The first match wins; later values of a repeated header can be seen only in `headers`.
    for (const auto& [key, value] : headers)
        if (equals_ignoring_case(key, name))
            return value;
    return std::nullopt;
}

nlohmann::ordered_json RecordedRequest::json() const
{
    // With exceptions turned off, a bad or empty body yields a discarded value, turned into null
    // here. A body that is the JSON text `null` gives the same result.
    auto parsed = nlohmann::ordered_json::parse(body, nullptr, false);
    return parsed.is_discarded() ? nlohmann::ordered_json() : parsed;
}

namespace {

std::string base64(const std::string& bytes)
{
    // Four characters for each started group of three bytes: 4 bytes give 4 * ((4 + 2) / 3) = 8.
    // EVP_EncodeBlock also writes a final NUL, which lands on the string's own terminator and
    // isn't in the returned count.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

} // namespace

nlohmann::ordered_json RecordedRequest::to_json() const
{
    // Created as an object so that no headers gives {} and not null. A repeated name keeps its
    // last value here, whereas header() returns the first.
    nlohmann::ordered_json names = nlohmann::ordered_json::object();
    for (const auto& [key, value] : headers)
        names[key] = value;
    nlohmann::ordered_json line = {{"method", method}, {"path", path}, {"headers", names}, {"body", body}};
    if (!parts.empty()) {
        auto& list = line["parts"] = nlohmann::ordered_json::array();
        // Part contents can be arbitrary bytes, which a JSON string cannot hold, hence the base64.
        for (const auto& part : parts)
            list.push_back({{"name", part.name},
                            {"filename", part.filename},
                            {"content_type", part.content_type},
                            {"content_base64", base64(part.content)}});
    }
    return line;
}

FakeServer::FakeServer() : m_server(std::make_unique<httplib::Server>())
{
    // Four workers, so at most four connections are served at once; a reply that is waiting holds
    // its worker. httplib takes ownership of the returned pool.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(4); };
    // A client that keeps its connection (the one of our model servers) holds a worker until this
    // ends; stopping waits for it, so a short wait keeps every test's end quick.
    m_server->set_keep_alive_timeout(1);
    const httplib::Server::Handler handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    m_server->Get(".*", handler);
    m_server->Post(".*", handler);
    m_server->Put(".*", handler);
    m_server->Patch(".*", handler);
    m_server->Delete(".*", handler);
    m_server->Options(".*", handler);
    // Binding on this thread makes the port known before the constructor returns, and a failure
    // can throw while there is no thread to join yet.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("the fake server cannot listen on 127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Without this wait, an early stop() could reach httplib before it is running, do nothing
    // there, and then block forever in the join.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeServer::~FakeServer() { stop(); }

std::string FakeServer::origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }

void FakeServer::script(const std::string& method, const std::string& path, std::vector<ScriptedReply> replies)
{
    std::lock_guard lock(m_mutex);
    // Replacing a route also resets its position, so the new list starts at its first reply. An
    // empty list makes the route answer 404.
    m_routes[{method, path}] = Route{std::move(replies), 0};
}

void FakeServer::load_script(const nlohmann::ordered_json& document)
{
    if (!document.is_object() || !document.contains("routes") || !document["routes"].is_array())
        throw script_error("top level", "expected an object with a list `routes`");
    std::size_t route_idx = 0;
    for (const auto& route : document["routes"]) {
        const std::string where = "route " + std::to_string(route_idx++);
        if (!route.is_object() || !route.value("path", nlohmann::ordered_json()).is_string())
            throw script_error(where, "expected an object with a text `path`");
        // The method defaults to POST and is compared as written, so a GET route must say "GET".
        const std::string method = route.value("method", std::string("POST"));
        std::vector<ScriptedReply> replies;
        const auto listed = route.value("replies", nlohmann::ordered_json::array());
        if (!listed.is_array() || listed.empty())
            throw script_error(where, "expected a non-empty list `replies`");
        for (std::size_t reply_idx = 0; reply_idx < listed.size(); ++reply_idx)
            replies.push_back(reply_from_json(listed[reply_idx], where + ", reply " + std::to_string(reply_idx)));
        // Each route takes effect as soon as it is read: an error in route 2 leaves routes 0 and 1
        // in place. A repeated method and path replaces the earlier entry.
        script(method, route["path"].get<std::string>(), std::move(replies));
    }
}

std::vector<RecordedRequest> FakeServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::size_t FakeServer::request_count() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

bool FakeServer::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // `count` is the total since the server started, not the number of new requests: after two,
    // waiting for one more means passing 3.
    return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

// The observer may run on several workers at the same time, so it must guard its own state.
void FakeServer::on_request(std::function<void(const RecordedRequest&)> observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

void FakeServer::verify_tokens_with(std::function<bool(const std::string&)> verifier)
{
    std::lock_guard lock(m_mutex);
    m_token_verifier = std::move(verifier);
}

bool FakeServer::pause(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    // wait_for returns the predicate's value, so true means stopping and is negated. Notifications
    // for new requests only cause a recheck, and the mutex is free during the wait.
    return !m_changed.wait_for(lock, duration, [&] { return m_stopping; });
}

void FakeServer::stop()
{
    {
        // Set under the mutex so that a handler about to sleep in pause() cannot miss it. Waking
        // the handlers must precede the join, which waits for them; for that reason stop() must
        // not be called from an observer.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    // Makes a second call harmless, as when a test stops the server before the destructor does.
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

void FakeServer::handle(const httplib::Request& request, httplib::Response& response)
{
    // The page reaches this server from its own origin: the browser asks first (not recorded, not
    // scripted) and may read an answer only when it names that origin.
    const auto cors = cors_for(request.has_header("Origin") ? std::optional(request.get_header_value("Origin")) : std::nullopt);
    if (cors) {
        response.set_header("Access-Control-Allow-Origin", cors->allow_origin);
        response.set_header("Vary", "Origin");
    }
    // The extra header marks a browser's preflight; a plain OPTIONS request goes on to be recorded
    // and scripted like the others.
    if (request.method == "OPTIONS" && request.has_header("Access-Control-Request-Method")) {
        response.status = cors ? 204 : 403;
        if (cors) {
            response.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS");
            response.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
            response.set_header("Access-Control-Max-Age", "600");
        }
        return;
    }

    RecordedRequest recorded{request.method, request.path, {}, request.body, {}};
    for (const auto& [name, file] : request.files)
        recorded.parts.push_back({name, file.filename, file.content_type, file.content});
    for (const auto& [name, value] : request.headers)
        if (!is_server_entry(name))
            recorded.headers.emplace_back(name, value);

    std::optional<ScriptedReply> reply;
    std::function<void(const RecordedRequest&)> observer;
    {
        std::lock_guard lock(m_mutex);
        auto route = m_routes.find({request.method, request.path});
        if (route != m_routes.end() && !route->second.replies.empty()) {
            auto& replies = route->second.replies;
            // The last reply repeats: with two replies, successive requests get indexes 0, 1, 1.
            // It is copied, so a later script() call cannot change it.
            reply = replies[std::min(route->second.next, replies.size() - 1)];
            ++route->second.next;
        }
        m_requests.push_back(recorded);
        observer = m_observer;
    }
    m_changed.notify_all();
    // Called without the lock, so the observer may itself call requests() or script(). New replies
    // apply from the next request, since this one's is already taken.
    if (observer)
        observer(recorded);

    if (request.method == "POST" && request.path == kCloudChatPath) {
        const auto authorization = request.has_header("Authorization") ? std::optional(request.get_header_value("Authorization")) : std::nullopt;
        std::function<bool(const std::string&)> verifier;
        {
            std::lock_guard lock(m_mutex);
            verifier = m_token_verifier;
        }
        // A refused request has already been recorded and has used up its scripted reply, so after
        // one refusal the next request gets the second reply.
        if (auto refusal = check_cloud_chat(authorization, request.body, verifier)) {
            response.status = refusal->status;
            response.set_content(refusal->body.dump(), "application/json");
            return;
        }
    }
    if (!reply) {
        response.status = 404;
        response.set_content(no_script_body(request.method, request.path).dump(), "application/json");
        return;
    }
    // When the server stops during the delay, the client gets 503 in place of the scripted reply.
    if (reply->delay.count() > 0 && !pause(reply->delay)) {
        response.status = 503;
        return;
    }
    response.status = reply->status;
    for (const auto& [name, value] : reply->headers)
        response.set_header(name, value);
    if (!reply->redirect.empty())
        response.set_header("Location", reply->redirect.starts_with("/") ? origin() + reply->redirect : reply->redirect);
    if (reply->chunks.empty()) {
        response.set_content(reply->body, reply->content_type);
        return;
    }
    // httplib calls the provider after this function has returned, so the chunks and the position
    // live in shared pointers held by the lambda.
    auto chunks = std::make_shared<std::vector<std::string>>(std::move(reply->chunks));
    auto next = std::make_shared<std::size_t>(0);
    const auto chunk_delay = reply->chunk_delay;
    response.set_chunked_content_provider(reply->content_type, [this, chunks, next, chunk_delay](std::size_t, httplib::DataSink& sink) {
        // The pause comes before each call but the first, including the one that ends the stream:
        // three chunks with 20 ms take about 60 ms. Returning false on stop breaks the stream off
        // without its normal end.
        if (*next > 0 && chunk_delay.count() > 0 && !pause(chunk_delay))
            return false;
        if (*next >= chunks->size()) {
            sink.done();
            return true;
        }
        const auto& chunk = (*chunks)[(*next)++];
        return sink.write(chunk.data(), chunk.size());
    });
}

} // namespace ostrel::fakes

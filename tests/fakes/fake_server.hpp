#pragma once

// A loopback stand-in for the remote services the program talks to (the cloud proxy today; the
// model hub and sign-in reuse it). It listens on 127.0.0.1 on an ephemeral port, records every
// request it receives, and answers each route from a script: for each method and path a list of
// replies taken in turn, the last one answering every further request. A route without a script
// answers 404 with a JSON body that names it.
//
// A reply can wait before answering (a slow service), redirect (Location, 302 unless another
// status is given), or stream its body in chunks with pauses between them (chunked encoding).
// Waits end early when the server stops, so a test never waits for a sleeping handler.
//
// The same server runs inside a GoogleTest process (construct a FakeServer) and as the program
// `ostrel_fake_server`, which takes its script from a JSON file (see `load_script`), prints its
// origin as its first line of output and writes every request it records as one JSON line.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace ostrel::fakes {

struct ScriptedReply {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds delay{0}; // before the status line is sent
    std::string redirect;               // Location; a path ("/x") is made absolute on this server
    std::vector<std::string> chunks;    // when given, the body streamed in these pieces
    std::chrono::milliseconds chunk_delay{0};

    static ScriptedReply json(int status, const nlohmann::ordered_json& body);
    static ScriptedReply text(int status, std::string body, std::string content_type = "text/plain");
    // One reply of the JSON script form (see FakeServer::load_script); `where` names it in the
    // std::runtime_error thrown for a bad one.
    static ScriptedReply from_json(const nlohmann::ordered_json& item, const std::string& where);
};

struct RecordedRequest {
    std::string method;
    std::string path;
    // As received, names as the client wrote them, without the server's own entries (the peer's
    // address and port).
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The parts of a multipart form, in the order received (the body is then empty).
    struct Part {
        std::string name;
        std::string filename;
        std::string content_type;
        std::string content;
    };
    std::vector<Part> parts;

    std::optional<std::string> header(std::string_view name) const;
    // The body parsed with its keys in order (null when it is not JSON).
    nlohmann::ordered_json json() const;
    // {"method", "path", "headers": {name: value}, "body"}, and "parts" (each {"name", "filename",
    // "content_type", "content_base64"}) for a multipart form: the line the standalone program writes.
    nlohmann::ordered_json to_json() const;
};

class FakeServer {
public:
    // Listening once the constructor returns; throws std::runtime_error when it cannot listen.
    FakeServer();
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>", without a trailing slash.
    std::string origin() const;

    // Replaces the replies of `method` `path`.
    void script(const std::string& method, const std::string& path, std::vector<ScriptedReply> replies);

    // The JSON form of a script, as the standalone program reads it:
    //   {"routes": [{"method": "POST", "path": "/api/llm/completion", "replies": [
    //       {"status": 200, "json": {...}},
    //       {"status": 503, "body": "busy", "content_type": "text/plain", "delay_ms": 50,
    //        "headers": {"Retry-After": "1"}},
    //       {"redirect": "/elsewhere"},
    //       {"chunks": ["{\"a\":", "1}"], "chunk_delay_ms": 20}]}]}
    // "json" is sent as compact JSON; "body" as the text it holds. Throws std::runtime_error
    // naming what is wrong.
    void load_script(const nlohmann::ordered_json& document);

    std::vector<RecordedRequest> requests() const;
    std::size_t request_count() const;
    // True once at least `count` requests were recorded; false when `timeout` passed first.
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const;
    // Called (on the server's thread) with each request as it is recorded.
    void on_request(std::function<void(const RecordedRequest&)> observer);
    // Checks the bearer tokens of the cloud chat endpoint (by default only their shape).
    void verify_tokens_with(std::function<bool(const std::string&)> verifier);

    // Ends every wait of a running reply and stops listening. Called by the destructor.
    void stop();

private:
    struct Route {
        std::vector<ScriptedReply> replies;
        std::size_t next = 0;
    };

    void handle(const httplib::Request& request, httplib::Response& response);
    // Waits `duration` unless the server stops first; false when it stopped.
    bool pause(std::chrono::milliseconds duration);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_stopping = false;
    std::map<std::pair<std::string, std::string>, Route> m_routes;
    std::vector<RecordedRequest> m_requests;
    std::function<void(const RecordedRequest&)> m_observer;
    std::function<bool(const std::string&)> m_token_verifier;
};

} // namespace ostrel::fakes

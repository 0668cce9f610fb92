#pragma once

// A loopback stand-in for the model hub: a TLS server on 127.0.0.1 (an ephemeral port) whose
// certificate, signed by a CA made when the hub starts, names both 127.0.0.1 and localhost, so a
// client with certificate checks on reaches it under two host names: the hub's own
// (`origin()`, 127.0.0.1) and another one (`other_origin()`, localhost) that stands for the
// hub's storage host or any foreign host.
//
// API routes (search, model information, tree listings) are scripted by path, without the query,
// with the replies of fake_server.hpp taken in turn. Files are served under
// "/<repo>/resolve/<revision>/<path>", each with its own scenario: Range honoured or ignored, no
// content length, a stall after some bytes, or a redirect to the other host name. Every request
// is recorded with its path and query, host, Range, Authorization and User-Agent.
//
// The same hub runs inside a GoogleTest process or as the program `ostrel_fake_hub` (see
// fake_hub_main.cpp), which writes the CA's PEM to a file for `OSTREL_TEST_HUB_CA_FILE`.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "fakes/fake_server.hpp"
#include "fakes/test_certificates.hpp"

namespace httplib {
class SSLServer;
}

namespace ostrel::fakes {

struct HubFile {
    std::string bytes;
    // When set, the file's bytes are read from this file on disk as they are sent (a model file of
    // gigabytes is never held in memory), in place of `bytes`.
    std::string source_path;
    bool honour_range = true; // false: a Range header is ignored and the whole file sent with 200
    bool send_length = true;  // false: chunked, without Content-Length
    std::optional<std::size_t> stall_after; // send this many bytes, then nothing until the hub stops
    // When set (a host name such as "localhost"), the route answers 302 to the same file under
    // "/storage" on that host name; the file is served there.
    std::string redirect_host;
};

struct HubRequest {
    std::string method;
    std::string target; // path and query as sent
    std::string host;   // the Host header
    std::optional<std::string> range;
    std::optional<std::string> authorization;
    std::optional<std::string> user_agent;

    nlohmann::ordered_json to_json() const;
};

class FakeHub {
public:
    // Listening once the constructor returns; throws std::runtime_error when it cannot.
    FakeHub();
    ~FakeHub();
    FakeHub(const FakeHub&) = delete;
    FakeHub& operator=(const FakeHub&) = delete;

    int port() const { return m_port; }
    // "https://127.0.0.1:<port>": the hub's own host.
    std::string origin() const;
    // "https://localhost:<port>": the same server under another host name.
    std::string other_origin() const;
    const std::string& ca_pem() const { return m_certificates.ca_pem(); }
    // Writes the CA's PEM to `path` (for clients that read the trusted roots from a file).
    void write_ca_file(const std::string& path) const;

    // Replaces the replies of GET `path` (no query; "/api/models", "/api/models/o/r/tree/main").
    void script(const std::string& path, std::vector<ScriptedReply> replies);
    // Serves `file` at "/<repo>/resolve/<revision>/<path>".
    void add_file(const std::string& repo, const std::string& revision, const std::string& path, HubFile file);

    // {"routes": [{"path": "/api/models", "replies": [<replies of fake_server.hpp>]}],
    //  "files": [{"repo": "o/r", "revision": "main", "path": "m.gguf", "text": "...",
    //             "honour_range": true, "send_length": true, "stall_after": 10, "redirect_host": "localhost"}]}
    // A file may give "source", the path of a file on disk whose bytes it serves, in place of "text".
    void load_script(const nlohmann::ordered_json& document);

    std::vector<HubRequest> requests() const;
    void clear_requests();
    // Called (on a server thread) with each request as it is recorded.
    void on_request(std::function<void(const HubRequest&)> observer);

    // Ends every stall and wait, and stops listening. Called by the destructor.
    void stop();

private:
    struct Route {
        std::vector<ScriptedReply> replies;
        std::size_t next = 0;
    };

    void handle(const httplib::Request& request, httplib::Response& response);
    void serve_file(const httplib::Request& request, httplib::Response& response, const HubFile& file,
                    const std::string& path, bool from_storage);
    bool pause(std::chrono::milliseconds duration);

    TestCertificates m_certificates;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::map<std::string, Route> m_routes;
    std::map<std::string, HubFile> m_files;
    std::vector<HubRequest> m_requests;
    std::function<void(const HubRequest&)> m_observer;
};

} // namespace ostrel::fakes

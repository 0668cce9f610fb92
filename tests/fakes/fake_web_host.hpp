#pragma once

// A loopback stand-in for the web hosts deep-link imports download from: a TLS server on
// 127.0.0.1 (an ephemeral port) whose certificate, signed by a CA made when it starts, names
// localhost, 127.0.0.1 and the host names it is given, so a client that maps such a name to
// 127.0.0.1 reaches it with certificate checks on.
//
// Replies are scripted per path (without the query), taken in turn, the last one answering every
// further request: a status with headers and a body, which may be generated (a size in bytes of
// a repeated pattern, never held whole), sent with or without Content-Length, declared longer
// than what is sent (the connection then closes early), or delayed. Every request is recorded.
//
// The same host runs inside a GoogleTest process or as the program `ostrel_fake_web_host` (see
// fake_web_host_main.cpp), which writes the CA's PEM to a file for OSTREL_TEST_DEEPLINK_CA_FILE.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "fakes/test_certificates.hpp"

namespace httplib {
class SSLServer;
struct Request;
struct Response;
} // namespace httplib

namespace ostrel::fakes {

struct WebReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers; // Location, Content-Type, ...
    std::string body;
    // When set, the body is this many bytes of a repeated pattern in place of `body`.
    std::optional<std::size_t> generated_size;
    bool send_length = true; // false: chunked, without Content-Length
    // When set, Content-Length declares this many bytes while only the body is sent (then the
    // connection closes): a length above the limit, or a body cut short.
    std::optional<std::size_t> declared_length;
    std::chrono::milliseconds delay{0}; // before the status line

    static WebReply file(std::string body, std::string content_type);
    static WebReply redirect(int status, std::string location);
    // {"status": 302, "headers": {"Location": "/b"}, "body": "...", "size": 100, "send_length": false,
    //  "declared_length": 10, "delay_ms": 5}
    static WebReply from_json(const nlohmann::ordered_json& item);
};

struct WebRequest {
    std::string path;
    std::string host;
    std::optional<std::string> user_agent;
    std::vector<std::pair<std::string, std::string>> headers;

    nlohmann::ordered_json to_json() const;
};

class FakeWebHost {
public:
    // Listening once the constructor returns; throws std::runtime_error when it cannot.
    explicit FakeWebHost(std::vector<std::string> host_names = {});
    ~FakeWebHost();
    FakeWebHost(const FakeWebHost&) = delete;
    FakeWebHost& operator=(const FakeWebHost&) = delete;

    int port() const { return m_port; }
    // "https://<host>:<port>".
    std::string origin(const std::string& host) const;
    const std::string& ca_pem() const { return m_certificates.ca_pem(); }
    void write_ca_file(const std::string& path) const;

    void script(const std::string& path, std::vector<WebReply> replies);
    // {"routes": [{"path": "/a.pdf", "replies": [<WebReply::from_json>...]}]}
    void load_script(const nlohmann::ordered_json& document);

    std::vector<WebRequest> requests() const;
    // Ends every delay and stops listening. Called by the destructor.
    void stop();

private:
    struct Route {
        std::vector<WebReply> replies;
        std::size_t next = 0;
    };

    void handle(const httplib::Request& request, httplib::Response& response);

    TestCertificates m_certificates;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::map<std::string, Route> m_routes;
    std::vector<WebRequest> m_requests;
};

} // namespace ostrel::fakes

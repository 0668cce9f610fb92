#pragma once

// A loopback stand-in for the update feed: plain HTTP on 127.0.0.1 at an ephemeral port, serving
// the maker's API endpoint "/updates/<target>/<arch>/<version>", the static "/latest.json" and the
// package itself at "/package.zip". Each path answers as it was last set; a path never set answers
// 404. The package is sent with its length, chunked without one, or cut off halfway under a
// length that promises the whole. Every request's path is recorded.
//
// The same feed runs inside a GoogleTest process or as the program `ostrel_fake_update_feed`
// (fake_update_feed_main.cpp).

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace ostrel::fakes {

enum class PackageDelivery { WithLength, Chunked, CutOff };

class FakeUpdateFeed {
public:
    // Listening once the constructor returns; throws std::runtime_error when it cannot.
    FakeUpdateFeed();
    ~FakeUpdateFeed();
    FakeUpdateFeed(const FakeUpdateFeed&) = delete;
    FakeUpdateFeed& operator=(const FakeUpdateFeed&) = delete;

    // "http://127.0.0.1:<port>".
    std::string origin() const;

    // The answer of `path`: a status and a JSON (or any) body.
    void answer(const std::string& path, int status, std::string body = {});
    void set_package(std::string bytes, PackageDelivery delivery = PackageDelivery::WithLength);

    // The manifest bodies of both forms for an offer of `version` whose package is at this feed.
    std::string api_manifest(const std::string& version, const std::string& signature) const;
    std::string static_manifest(const std::string& version, const std::string& platform, const std::string& signature) const;

    std::vector<std::string> requested_paths() const;
    void stop();

private:
    struct Reply {
        int status = 404;
        std::string body;
    };
    void handle(const httplib::Request& request, httplib::Response& response);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::map<std::string, Reply> m_replies;
    std::string m_package;
    PackageDelivery m_delivery = PackageDelivery::WithLength;
    std::vector<std::string> m_paths;
};

} // namespace ostrel::fakes

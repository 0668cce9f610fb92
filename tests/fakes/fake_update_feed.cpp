/*
 * Answers GET requests on a loopback port from a table of paths, or with the package bytes at
 * "/package.zip". The constructor registers the handler, binds the port and starts the listening
 * thread. Callers may then change the answers while httplib's threads read them in handle, so
 * m_mutex guards the replies, the package and the recorded paths. stop ends the listening and
 * joins the thread.
 */
#include "fakes/fake_update_feed.hpp"

#include <chrono>
#include <stdexcept>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace ostrel::fakes {

FakeUpdateFeed::FakeUpdateFeed() : m_server(std::make_unique<httplib::Server>())
{
    m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("the fake update feed cannot listen on 127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // httplib's stop does nothing on a server that is not running yet, so without this wait an
    // early stop could be lost and its join would never return.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeUpdateFeed::~FakeUpdateFeed() { stop(); }

std::string FakeUpdateFeed::origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }

void FakeUpdateFeed::answer(const std::string& path, int status, std::string body)
{
    std::lock_guard lock(m_mutex);
    m_replies[path] = Reply{status, std::move(body)};
}

// Empty `bytes` take the package away: "/package.zip" is then looked up in the table like other
// paths.
void FakeUpdateFeed::set_package(std::string bytes, PackageDelivery delivery)
{
    std::lock_guard lock(m_mutex);
    m_package = std::move(bytes);
    m_delivery = delivery;
}

std::string FakeUpdateFeed::api_manifest(const std::string& version, const std::string& signature) const
{
    return nlohmann::ordered_json{{"version", version},
                                  {"notes", "Fixes and improvements in " + version},
                                  {"pub_date", "2026-12-01T10:00:00Z"},
                                  {"url", origin() + "/package.zip"},
                                  {"signature", signature}}
        .dump();
}

std::string FakeUpdateFeed::static_manifest(const std::string& version, const std::string& platform,
                                            const std::string& signature) const
{
    // The doubled braces around `platform` make an object with one key; a single pair would become
    // a two-element array.
    return nlohmann::ordered_json{
        {"version", version},
        {"notes", "Fixes and improvements in " + version},
        {"pub_date", "2026-12-01T10:00:00Z"},
        {"platforms", {{platform, {{"url", origin() + "/package.zip"}, {"signature", signature}}}}}}
        .dump();
}

std::vector<std::string> FakeUpdateFeed::requested_paths() const
{
    std::lock_guard lock(m_mutex);
    return m_paths;
}

void FakeUpdateFeed::stop()
{
    // Listening must end first, since the thread returns from listen_after_bind only then. A
    // repeated call finds nothing left to join.
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

void FakeUpdateFeed::handle(const httplib::Request& request, httplib::Response& response)
{
    std::lock_guard lock(m_mutex);
    m_paths.push_back(request.path);
    if (request.path == "/package.zip" && !m_package.empty()) {
        // httplib calls the providers below after handle has returned and released the mutex, so
        // they share this copy; a later set_package leaves a download under way unchanged.
        auto bytes = std::make_shared<std::string>(m_package);
        response.status = 200;
        switch (m_delivery) {
        case PackageDelivery::WithLength:
            response.set_content(*bytes, "application/zip");
            break;
        case PackageDelivery::Chunked:
            response.set_chunked_content_provider("application/zip", [bytes, sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                if (sent >= bytes->size()) {
                    sink.done();
                    return true;
                }
                // A package of 40960 bytes goes out as 16384, 16384 and 8192; the next call finds
                // everything sent and ends the body.
                const std::size_t length = std::min<std::size_t>(16 * 1024, bytes->size() - sent);
                bool written = sink.write(bytes->data() + sent, length);
                sent += length;
                return written;
            });
            break;
        case PackageDelivery::CutOff:
            response.set_content_provider(bytes->size(), "application/zip",
                                          [bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                              // With 101 bytes, half is 50: bytes 0 to 49 are
                                              // sent, and the call at offset 50 fails.
                                              const std::size_t half = bytes->size() / 2;
                                              if (offset >= half)
                                                  return false; // the rest never comes: the connection closes
                                              return sink.write(bytes->data() + offset, std::min(length, half - offset));
                                          });
            break;
        }
        return;
    }
    auto found = m_replies.find(request.path);
    if (found == m_replies.end()) {
        response.status = 404;
        response.set_content("no answer for " + request.path, "text/plain");
        return;
    }
    response.status = found->second.status;
    if (!found->second.body.empty())
        response.set_content(found->second.body, "application/json");
}

} // namespace ostrel::fakes

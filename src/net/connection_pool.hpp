#pragma once

// The idle connections of a client that keeps them alive. A connection belongs to the connection
// cache of the multi handle it ran on, so the multi handle itself is kept: per "host:port" the one
// of the last request that finished cleanly. A multi handle is used by one request at a time (it
// is taken out while in use), which is all libcurl allows; a connection the server closed
// meanwhile is noticed by libcurl, which then opens a new one. Only the few addresses used last
// are kept: a model server restarted on another port leaves its old entry to fall out.

#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "net/curl_handles.hpp"

namespace ostrel::net {

class ConnectionPool {
public:
    // The multi handle kept for `authority`, taken out of the pool; none when none is kept.
    MultiHandle take(const std::string& authority);
    // Keeps `multi` for the next request to `authority`, in place of any kept before.
    void give_back(const std::string& authority, MultiHandle multi);

private:
    static constexpr std::size_t kMaxAddresses = 8;
    std::mutex m_mutex;
    std::vector<std::pair<std::string, MultiHandle>> m_idle; // oldest first
};

} // namespace ostrel::net

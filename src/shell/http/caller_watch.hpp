#pragma once

// Whether the client of a bridge call is still there while its command runs. A browser that stops
// waiting (the page's abort, a closed tab) closes the call's connection; a long call (an import)
// that watches its caller then stops its work at once instead of running to its end for nobody.
//
// The connection is found among this process's descriptors by its two ends (the library hands
// the route its addresses, not its socket), and watched on a thread of its own for the client's
// close (POLLRDHUP: nothing is read from it). The watch ends, and its thread with it, when this
// object goes: before the connection's descriptor can be closed and reused.

#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace ostrel {

class CallerWatch {
public:
    // The connection from `remote_ip`:`remote_port` to this process's `local_port`.
    CallerWatch(int local_port, std::string remote_ip, int remote_port);
    ~CallerWatch();
    CallerWatch(const CallerWatch&) = delete;
    CallerWatch& operator=(const CallerWatch&) = delete;

    // Starts the watch on its first call; the token stops when the client closes the connection.
    // A connection that cannot be found gives a token that never stops.
    std::stop_token watch();

private:
    const int m_local_port;
    const std::string m_remote_ip;
    const int m_remote_port;
    std::mutex m_mutex;
    bool m_started = false;
    bool m_ended = false;
    int m_wake = -1; // an eventfd that ends the watch
    std::stop_source m_gone;
    std::thread m_thread;
};

} // namespace ostrel

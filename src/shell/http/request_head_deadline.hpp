#pragma once

// The bridge's HTTP server: the library's, but each connection's requests read through a stream
// that gives a request's head (its request line and headers) a deadline of its own.
//
// The library limits only each single read (five seconds), so a client that sends one byte of its
// head every two seconds kept a connection, and its thread, for as long as it liked. Here a
// request's head must be whole within kRequestHeadTime of the moment the connection began to wait
// for it (its opening, or the end of the answer before); else the connection is closed. The body,
// once the head is read, has the library's per-read limit only: a large import may take long to
// send. Between requests a kept-alive connection waits the library's keep-alive time for the next.

#include <chrono>

#include <httplib.h>

namespace ostrel {

inline constexpr std::chrono::seconds kRequestHeadTime{10};

class BridgeHttpServer final : public httplib::Server {
private:
    bool process_and_close_socket(socket_t sock) override;
};

} // namespace ostrel

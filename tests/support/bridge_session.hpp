#pragma once

// A page's session with a running `ostrel serve`: the printed address carries a one-time code, which a
// page trades for its session token at once.

#include <string>

namespace ostrel::testing {

// The port of a printed page address "http://127.0.0.1:<port>/?code=<code>".
int bridge_port(const std::string& address);

// Trades the address's one-time code for a session token, as the page does; empty when refused.
std::string open_bridge_session(const std::string& address);

} // namespace ostrel::testing

#pragma once

// Whether a given process is the one listening on a loopback TCP port: the listening socket's
// inode from /proc/net/tcp, looked for among the socket links of /proc/<pid>/fd. A health answer
// on a port proves nothing by itself, since another local program may have taken the port first.

#include <cstdint>
#include <optional>
#include <string_view>

#include <sys/types.h>

namespace ostrel::platform {

// True when `pid` holds the socket that listens on 127.0.0.1:`port`.
bool process_listens_on_loopback(pid_t pid, std::uint16_t port);

// The inode of the socket listening on 127.0.0.1:`port` in a /proc/net/tcp text, if any.
std::optional<std::uint64_t> loopback_listener_inode(std::string_view proc_net_tcp, std::uint16_t port);

} // namespace ostrel::platform

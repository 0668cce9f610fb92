#pragma once

// The client of every request to the program's own child processes, the model servers on
// 127.0.0.1 (chat, embeddings, token counting, health, warm-up, properties). Those requests carry
// the child's per-launch key and the user's documents, so they never go through a proxy, whatever
// the environment says; and they keep one connection alive per server instead of opening one per
// request. Remote services (the cloud proxy, sign-in, the model hub) use clients of their own that
// follow the user's proxy settings.
//
// Every request names its own time-outs (HttpRequest::total_timeout, connect_timeout); without
// them the defaults below hold.

#include <chrono>

#include "net/http_client.hpp"
#include "util/result.hpp"

namespace ostrel::net {

inline constexpr std::chrono::seconds kChildDefaultTimeout{120};
inline constexpr std::chrono::seconds kChildConnectTimeout{5};

// The one client, made at the first call; every call answers a copy of it (copies share its
// connections) or the error that kept it from being made.
Result<HttpClient> child_process_client();

} // namespace ostrel::net

#pragma once

// The product's one User-Agent text, sent by every outgoing client of ours that sends one (the
// model hub's clients, deep-link downloads).

#include <string_view>

namespace ostrel::net {

inline constexpr std::string_view kProductUserAgent = "Quorvane/1.6.1";

} // namespace ostrel::net

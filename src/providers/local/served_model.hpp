#pragma once

// What the local provider needs to know of the model the running chat server serves: its id, the
// GGUF architecture that picks the output-constraint route and the reasoning replay, the context
// the server enforces and the parameter counts that set a request's time-out.

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::providers {

struct ServedModel {
    std::string model_id;
    std::optional<std::string> architecture;
    std::uint32_t n_ctx = 0;
    std::optional<float> param_billions;
    std::optional<float> active_param_billions;

    bool operator==(const ServedModel&) const = default;
};

// Where the running chat server listens and the per-launch key it accepts.
struct ChatServerEndpoint {
    std::string base_url; // "http://127.0.0.1:<port>"
    std::string api_key;
};

} // namespace ostrel::providers

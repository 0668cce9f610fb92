#pragma once

// The process layer both local engines share: one llama-server child (a sidecar) on a free
// loopback port with a fresh per-launch key, its health wait, its watcher and its kill.
//
// A sidecar's life: started (spawned, tied to the program's life, recorded for reaping) ->
// waiting for health -> healthy (handed to the engine) -> exited (the watcher saw the end) or
// killed. A start that fails after the spawn never leaves the process running: every failure
// path kills it. `exited` only goes from false to true.
//
// The key reaches the child only through its environment (LLAMA_API_KEY), never its command line;
// it is never logged or stored. Inherited LLAMA_ARG_* variables and any inherited LLAMA_API_KEY are
// removed from the child's environment first: llama-server reads them as options, and they could
// add accepted keys, switch it to TLS or widen its CORS policy behind our back.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "engine/sidecar_failure.hpp"
#include "engine/sidecar_http.hpp"
#include "platform/child_process.hpp"
#include "util/result.hpp"

namespace ostrel {

class App;

namespace engine {

inline constexpr std::size_t kRecentOutputLines = 12;

// The last non-empty output lines of one sidecar, standard output and error together.
class RecentOutput {
public:
    void push(std::string line);
    std::vector<std::string> snapshot() const;

private:
    mutable std::mutex m_mutex;
    std::deque<std::string> m_lines;
};

struct SidecarProcess {
    std::string api_key;
    std::optional<float> memory_estimate_gb;
    std::shared_ptr<platform::ChildProcess> child;
    std::shared_ptr<std::atomic<bool>> exited;
    std::shared_ptr<RecentOutput> recent_output;
    std::uint16_t port = 0;
};

struct SidecarEndpoint {
    std::string base_url; // "http://127.0.0.1:<port>"
    std::string api_key;
};

// A start that failed. `failure` present: a classified failure that another attempt would repeat.
// `not_healthy_in_time`: the server was killed at the health limit; another attempt on the same
// file would only hold the engine as long again (a crafted model file whose header takes minutes
// to read), so it is not retried either.
struct SpawnError {
    std::optional<SidecarFailureKind> failure;
    std::string message;
    bool not_healthy_in_time = false;

    // Whether another attempt with the same arguments would end the same way.
    bool is_final() const { return failure.has_value() || not_healthy_in_time; }
};

// How long a started server has to answer /health with 2xx before it is killed.
inline constexpr std::chrono::seconds kSidecarHealthLimit{30};

using SpawnResult = tl::expected<std::unique_ptr<SidecarProcess>, SpawnError>;

// Starts llama-server with `args` plus "--host 127.0.0.1 --port <port>" and waits until it answers
// GET /health with 2xx while listening on that port itself. Errors: "binding loopback :0 to pick a
// free port: ...", "sidecar 'llama-server' not configured: ...", "failed to spawn llama-server:
// ...", "sidecar pid <pid> could not be tied to the app's job object (killed rather than risk an
// orphan): ...", "sidecar exited before becoming healthy" + last output (or a classified failure's
// message), "sidecar did not become healthy within 30s" + last output (the process killed at the
// limit; `health_limit` is shorter only in tests). Blocks the calling thread.
SpawnResult spawn_sidecar(App& app, std::string_view label, const std::vector<std::string>& args,
                          std::optional<float> memory_estimate_gb,
                          std::chrono::milliseconds health_limit = kSidecarHealthLimit);

// Kills the process and releases the record; a failing kill is logged. Never fails.
void kill_sidecar(std::unique_ptr<SidecarProcess> process, std::string_view label);

SidecarEndpoint sidecar_endpoint(const SidecarProcess& process);

// Requests to `base_url` + `path` carrying only the header "Authorization: Bearer <key>".
HttpRequest sidecar_get(const SidecarEndpoint& endpoint, std::string_view path);
HttpRequest sidecar_post(const SidecarEndpoint& endpoint, std::string_view path);

std::vector<std::string> recent_output_snapshot(const SidecarProcess& process);

// The per-launch key: two version-4 UUIDs from the system's random source, 32 hex digits each.
Result<std::string> make_launch_key();

// The child's environment: `inherited` without LLAMA_ARG_* and LLAMA_API_KEY, then the key.
std::vector<std::string> sidecar_environment(const std::vector<std::string>& inherited, std::string_view api_key);

// A free TCP port on 127.0.0.1 at this moment.
Result<std::uint16_t> pick_free_port();

} // namespace engine
} // namespace ostrel

#pragma once

// Loading one installed chat model into a new llama-server and making it the chat engine's
// server: the context size, the memory check, the prompt-cache size, the command line, up to
// three start attempts, the context the server really enforces, and the install, which an unload
// that overtook the load turns into a kill of the new server.
//
// The caller holds `load_lock`, has set the status to starting, advanced the generation and
// stopped the previous server. The load blocks its thread for the whole start.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "engine/chat_engine.hpp"
#include "models/curated_catalogue.hpp"

namespace ostrel::engine {

inline constexpr int kChatStartAttempts = 3;
// The most prompt tokens the chat server computes before it looks at its queue again: its
// physical batch (the default --ubatch-size), so that a stopped request ends within one piece.
inline constexpr int kPromptBatchTokens = 512;

// The result of a load, or why there is none: "load superseded", the memory refusal, or the last
// start attempt's error. `failure` carries the kind of a classified start failure.
using LoadResult = tl::expected<RunningChatModel, SpawnError>;

// Loads `model` (see above). On success the server is installed, the supervision of this load is
// running and the status is ready; a refusal or a failed start sets unhealthy unless the load was
// superseded meanwhile.
LoadResult load_chat_model(const std::shared_ptr<ChatEngineHandle>& handle, const InstalledModel& model);

// "-m" <gguf>, "-c" <ctx>, the device flags, "--flash-attn" "on", "--jinja", "--no-webui",
// "--cache-ram" <MiB>, "--ctx-checkpoints" "8", and "--reasoning-format" <value> when the
// catalogue maps the architecture to one.
std::vector<std::string> chat_server_arguments(const InstalledModel& model, std::uint32_t ctx,
                                               std::uint32_t cache_ram_mib, const RuntimeDevice& device,
                                               const std::optional<std::string>& architecture,
                                               const models::CuratedCatalogue& catalogue = models::builtin_catalogue());

// The server's prompt cache in MiB for a computer of `total_gb` and a model estimated at
// `estimate_gb`: half of what is left beyond the model, 2 GB and max(30 %, 4 GB) of the memory,
// between 256 MiB and 6 GiB.
std::uint32_t chat_cache_ram_mib(float total_gb, float estimate_gb);

} // namespace ostrel::engine

#pragma once

// The local embedding engine: one lazily started llama-server per application, serving one
// embedding model at a time.
//
// State: `state` is either empty or holds a healthy sidecar with the id of its model. The first
// embedding request starts it (phase 1, under `start_gate`, one caller at a time); a request for
// another model replaces it; a dead one is noticed through its `exited` flag and replaced on the
// next request; a change of the runtime device and the program's exit stop it. Phase 2, the
// requests themselves, runs without any lock, so many callers share the one server, which
// serves them one after another ("--parallel 1"). `state` and `runtime_device` are locked only for
// short copies and swaps, never across a start or a request; a replaced sidecar is killed after
// the lock is released.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "engine/embedding_provider.hpp"
#include "engine/installed_model.hpp"
#include "engine/runtime_device.hpp"
#include "engine/sidecar.hpp"
#include "platform/system_memory.hpp"
#include "util/result.hpp"

namespace ostrel {

class App;

namespace engine {

// Texts per request to the server.
inline constexpr std::size_t kEmbeddingBatchSize = 32;

class EmbeddingEngineHandle {
public:
    // `memory` gives the computer's memory figures for the fit check before a start.
    explicit EmbeddingEngineHandle(App& app, platform::SystemMemoryQuery memory = platform::read_system_memory);
    ~EmbeddingEngineHandle();
    EmbeddingEngineHandle(const EmbeddingEngineHandle&) = delete;
    EmbeddingEngineHandle& operator=(const EmbeddingEngineHandle&) = delete;

    App& app() { return m_app; }

    // The device the next start uses; a running sidecar keeps its flags.
    void set_runtime_device(RuntimeDevice device);
    RuntimeDevice runtime_device() const;

    // Empties `state` and kills the sidecar that was running, if any.
    void stop();

    // The pid of the running sidecar; none when none runs or its end has been seen.
    std::optional<pid_t> running_pid() const;

    // Makes sure a sidecar of `model_name` runs and gives its endpoint (phase 1). A failure
    // carries the kind of a classified one (too little memory among them).
    tl::expected<SidecarEndpoint, SpawnError> ensure_running(const std::string& model_name);

    // Held by whoever must not cut into a start (the change of the runtime device).
    std::mutex& start_gate() { return m_start_gate; }

private:
    tl::expected<SidecarEndpoint, SpawnError> start(const std::string& model_name);

    App& m_app;
    platform::SystemMemoryQuery m_memory;
    std::mutex m_start_gate;
    mutable std::mutex m_state_mutex;
    std::unique_ptr<SidecarProcess> m_sidecar;
    std::optional<std::string> m_running_model;
    mutable std::mutex m_device_mutex;
    RuntimeDevice m_runtime_device = RuntimeDeviceCpu{};
};

std::shared_ptr<EmbeddingEngineHandle> new_embedding_engine_handle(App& app);
void set_embedding_runtime_device(EmbeddingEngineHandle& handle, RuntimeDevice device);
void stop_embedding_engine(EmbeddingEngineHandle& handle);

// "-m" <gguf>, "--embeddings", "--pooling" <pooling>, "-c" "8192", the device flags,
// "--batch-size" "8192", "--ubatch-size" "8192", "--parallel" "1", "--cache-ram" "0".
std::vector<std::string> embedding_server_arguments(const InstalledModel& model, std::string_view pooling,
                                                    const RuntimeDevice& device);

// The local backend of one provider.
struct LocalEmbedder {
    std::string model_name;
    std::optional<std::string> query_prefix;
    std::optional<std::string> document_prefix;
    std::shared_ptr<EmbeddingEngineHandle> engine;
};

// The provider of the installed embedding model `model_name`, through the registered handle.
// Starts nothing. Errors: "embedding model '<name>' is not downloaded — open Settings → Models",
// "model '<name>' is not an embedding model", or that of `models_dir`.
Result<std::unique_ptr<EmbeddingProvider>> local_embedder_for_model(App& app, std::string_view model_name);

// Embeds `texts` (each with `prefix` in front) in requests of 32, one after the other; the result
// has one vector per text, in order. A request waits up to ten minutes for its reply. Errors:
// "calling embedding sidecar: ...", the key-rejected message, "embedding sidecar error (<status>):
// <body>", "parsing embeddings response: ...".
Result<std::vector<EmbeddingVector>> embed_via_sidecar(const LocalEmbedder& embedder, const std::vector<std::string>& texts,
                                                       const std::optional<std::string>& prefix);

// The vectors of a /v1/embeddings reply for `input_count` inputs, in input order. A reply whose
// entries do not number the inputs exactly once each (too few, too many, an index repeated or
// out of range) is refused: its vectors cannot be matched to the texts.
Result<std::vector<EmbeddingVector>> read_embeddings_reply(std::string_view body, std::size_t input_count);

} // namespace engine
} // namespace ostrel

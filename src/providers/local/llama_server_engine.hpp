#pragma once

// `LlamaServerEngine`: the provider that answers model requests with the chat model of the local
// engine. Each `complete` or `chat` marks the engine in use for the whole call (so the idle unload
// leaves a busy model alone), makes sure a model runs (choosing one when the request names none),
// sends the request of llama_request.hpp to the running server and reads the reply with
// llama_reply.hpp. It never serves embeddings. Besides the provider interface it offers the
// engine-control commands a few plain operations.
//
// It holds nothing but the shared engine; any number of them may exist at once, and dropping one
// never stops the engine. A model loaded on the way stays loaded. Log records have the target
// ostrel_lib::providers::llama_server_engine and the tag "[llama]".

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "models/installed_models.hpp"
#include "providers/llm_provider.hpp"
#include "providers/local/local_chat_engine.hpp"

namespace ostrel::providers {

inline constexpr std::string_view kLocalProviderName = "llamacpp";

// What the engine status reports about the running model.
struct LoadedModelCapabilities {
    bool supports_tools = false;
    bool supports_thinking = false;
    std::uint32_t context_length = 0; // the context the server enforces

    bool operator==(const LoadedModelCapabilities&) const = default;
};

// One installed chat model as the engine status lists it.
struct LocalModelEntry {
    std::string id;
    std::string display_name;
    std::string quant;
    std::uint64_t size_bytes = 0;
    std::uint32_t context_length = 0;
    std::optional<float> param_billions;
    bool downloaded = true;
    std::string path; // the GGUF file, as the program writes paths

    bool operator==(const LocalModelEntry&) const = default;
};

// {"id", "display_name", "quant", "size_bytes", "context_length", "param_billions", "downloaded", "path"}.
nlohmann::ordered_json to_json(const LocalModelEntry& entry);

class LlamaServerEngine final : public LLMProvider {
public:
    // `reply_record`: the test flavour's file of the server's replies (test_hooks.hpp), or none.
    explicit LlamaServerEngine(std::shared_ptr<LocalChatEngine> engine,
                               std::optional<std::filesystem::path> reply_record = std::nullopt)
        : m_engine(std::move(engine)), m_reply_record(std::move(reply_record))
    {
    }

    std::string name() const override { return std::string(kLocalProviderName); }
    Result<CompletionResponse> complete(CompletionRequest request, std::stop_token stop) override;
    Result<LLMChatResponse> chat(LLMChatRequest request, std::stop_token stop) override;
    // Always "LlamaServerEngine does not serve embeddings; use the embedding sidecar".
    Result<EmbedResult> embed(EmbeddingRequest request, std::stop_token stop) override;
    // The catalogue's default chat model, else its first chat model, else "".
    std::string default_model() const override;
    // The installed model's own answer; true for a model that is not installed, another role, or
    // when the models folder cannot be found.
    bool supports_tools(const std::string& model, std::stop_token stop) override;

    // Engine control.
    Result<ServedModel> load_model(const std::string& model_id, std::stop_token stop);
    Result<std::vector<LocalModelEntry>> list_models();
    std::optional<ServedModel> running_model();
    // "no chat model loaded"; "loaded model '<id>' not found on disk".
    Result<LoadedModelCapabilities> loaded_model_capabilities();

private:
    void record_reply(std::string_view kind, const std::string& model_id, const std::vector<std::string>& tool_names,
                      const nlohmann::ordered_json& reply) const;

    std::shared_ptr<LocalChatEngine> m_engine;
    std::optional<std::filesystem::path> m_reply_record;
};

// The installed models of role chat, in the folder's order. Fails only when the models folder
// cannot be found.
Result<std::vector<models::InstalledModel>> installed_chat_models(LocalChatEngine& engine);

// The model a request without one is served by: the preferred one when installed (else a warning
// and on), the running one, the catalogue default when installed, the first installed; none when
// nothing is installed or running.
std::optional<std::string> resolve_preferred_chat_model(const std::optional<std::string>& preferred,
                                                        const std::optional<std::string>& running,
                                                        const std::vector<std::string>& installed,
                                                        const std::string& default_model);

// `requested` (any text, the empty one too) loaded as it is; without one, the model of
// `resolve_preferred_chat_model`, or "no chat model is downloaded — open Settings → Models to
// download one".
Result<ServedModel> resolve_and_load_chat_model(LocalChatEngine& engine, const std::optional<std::string>& requested,
                                                std::stop_token stop);

} // namespace ostrel::providers

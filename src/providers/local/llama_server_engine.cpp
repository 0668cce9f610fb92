#include "providers/local/llama_server_engine.hpp"

#include <fstream>
#include <mutex>

#include "engine/chat_model_choice.hpp"
#include "models/curated_catalogue.hpp"
#include "providers/local/llama_reply.hpp"
#include "providers/local/llama_request.hpp"
#include "util/log.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::providers {

namespace {

using nlohmann::ordered_json;

constexpr std::string_view kNotRunning = "The local AI engine is not running. Open Settings → Models to load a model.";

std::shared_ptr<spdlog::logger> logger() { return log::get("ostrel_lib::providers::llama_server_engine"); }

models::OutputConstraintRoute route_for(const ServedModel& running)
{
    if (!running.architecture)
        return models::OutputConstraintRoute::Grammar;
    return models::output_constraint_for(models::builtin_catalogue(), *running.architecture);
}

// The index after which reasoning goes back to the model: only for architectures that want it
// with their tool turns.
std::optional<std::size_t> reasoning_replay_after(const ServedModel& running, const LLMChatRequest& request)
{
    if (!running.architecture ||
        models::reasoning_roundtrip_for(models::builtin_catalogue(), *running.architecture) !=
            models::ReasoningRoundtrip::ToolTurns)
        return std::nullopt;
    return request.current_turn_start;
}

} // namespace

ordered_json to_json(const LocalModelEntry& entry)
{
    ordered_json json;
    json["id"] = entry.id;
    json["display_name"] = entry.display_name;
    json["quant"] = entry.quant;
    json["size_bytes"] = entry.size_bytes;
    json["context_length"] = entry.context_length;
    json["param_billions"] = entry.param_billions ? ordered_json(static_cast<double>(*entry.param_billions)) : nullptr;
    json["downloaded"] = entry.downloaded;
    json["path"] = entry.path;
    return json;
}

Result<std::vector<models::InstalledModel>> installed_chat_models(LocalChatEngine& engine)
{
    const auto folder = OSTREL_TRY(engine.models_dir());
    std::vector<models::InstalledModel> chat_models;
    for (auto& model : models::list_installed_models(folder)) {
        if (model.metadata.role == models::ModelRole::Chat)
            chat_models.push_back(std::move(model));
    }
    return chat_models;
}

std::optional<std::string> resolve_preferred_chat_model(const std::optional<std::string>& preferred,
                                                        const std::optional<std::string>& running,
                                                        const std::vector<std::string>& installed,
                                                        const std::string& default_model)
{
    return engine::resolve_preferred_chat_model(preferred, running, installed,
                                                default_model.empty() ? std::nullopt : std::optional(default_model));
}

Result<ServedModel> resolve_and_load_chat_model(LocalChatEngine& engine, const std::optional<std::string>& requested,
                                                std::stop_token stop)
{
    if (requested)
        return engine.ensure_chat_model_loaded(*requested, std::move(stop));
    const auto preferred = engine.preferred_chat_model();
    const auto running = engine.running_model();
    std::vector<std::string> installed;
    for (const auto& model : OSTREL_TRY(installed_chat_models(engine)))
        installed.push_back(model.metadata.id);
    const auto* catalogue_default = models::default_chat_model(models::builtin_catalogue());
    const auto id = resolve_preferred_chat_model(preferred, running ? std::optional(running->model_id) : std::nullopt,
                                                 installed, catalogue_default ? catalogue_default->id : std::string());
    if (!id)
        return fail("no chat model is downloaded — open Settings → Models to download one");
    return engine.ensure_chat_model_loaded(*id, std::move(stop));
}

Result<CompletionResponse> LlamaServerEngine::complete(CompletionRequest request, std::stop_token stop)
{
    const auto in_use = m_engine->use();
    const auto running = OSTREL_TRY(resolve_and_load_chat_model(*m_engine, request.options.model, stop));
    auto body = build_completion_body(request, running, route_for(running));
    const auto timeout = request_timeout_secs(running, request.options.workload_kind);
    const auto endpoint = m_engine->chat_server_endpoint();
    if (!endpoint)
        return fail(kNotRunning);
    const auto reply = OSTREL_TRY(post_with_constraint_fallback(*endpoint, std::move(body), timeout, running.model_id,
                                                                std::move(stop)));
    record_reply("complete", running.model_id, {}, reply);
    return assemble_completion_reply(reply, running.model_id);
}

Result<LLMChatResponse> LlamaServerEngine::chat(LLMChatRequest request, std::stop_token stop)
{
    const auto in_use = m_engine->use();
    const auto running = OSTREL_TRY(resolve_and_load_chat_model(*m_engine, request.options.model, stop));
    const auto body = build_chat_body(request, running, route_for(running), reasoning_replay_after(running, request));
    const auto timeout = request_timeout_secs(running, request.options.workload_kind);
    const auto tool_count = body.contains("tools") ? body["tools"].size() : 0;
    logger()->info("[llama] chat() model='{}' ctx={} timeout={}s tools={}", running.model_id, running.n_ctx, timeout,
                   tool_count);
    const auto endpoint = m_engine->chat_server_endpoint();
    if (!endpoint)
        return fail(kNotRunning);
    const auto reply = OSTREL_TRY(post_chat_completion(*endpoint, body, timeout, std::move(stop)));
    std::vector<std::string> tool_names;
    for (const auto& tool : request.tools)
        tool_names.push_back(tool.name);
    record_reply("chat", running.model_id, tool_names, reply);
    return assemble_chat_reply(reply, running.model_id, tool_names);
}

void LlamaServerEngine::record_reply(std::string_view kind, const std::string& model_id,
                                     const std::vector<std::string>& tool_names, const nlohmann::ordered_json& reply) const
{
    if (!m_reply_record)
        return;
    static std::mutex mutex;
    const nlohmann::ordered_json line = {{"kind", kind}, {"model", model_id}, {"tools", tool_names}, {"reply", reply}};
    std::lock_guard lock(mutex);
    std::ofstream out(*m_reply_record, std::ios::app);
    out << line.dump() << '\n';
    if (!out)
        logger()->warn("[llama] the reply could not be recorded in {}", m_reply_record->string());
}

Result<EmbedResult> LlamaServerEngine::embed(EmbeddingRequest request, std::stop_token stop)
{
    (void)request;
    (void)stop;
    return fail("LlamaServerEngine does not serve embeddings; use the embedding sidecar");
}

std::string LlamaServerEngine::default_model() const
{
    const auto& catalogue = models::builtin_catalogue();
    if (const auto* model = models::default_chat_model(catalogue))
        return model->id;
    for (const auto& model : catalogue.models) {
        if (model.role == models::ModelRole::Chat)
            return model.id;
    }
    return "";
}

bool LlamaServerEngine::supports_tools(const std::string& model, std::stop_token stop)
{
    (void)stop;
    const auto folder = m_engine->models_dir();
    if (!folder)
        return true;
    for (const auto& installed : models::list_installed_models(*folder)) {
        if (installed.metadata.id == model)
            return installed.metadata.role != models::ModelRole::Chat || installed.metadata.supports_tools;
    }
    return true;
}

Result<ServedModel> LlamaServerEngine::load_model(const std::string& model_id, std::stop_token stop)
{
    return m_engine->ensure_chat_model_loaded(model_id, std::move(stop));
}

Result<std::vector<LocalModelEntry>> LlamaServerEngine::list_models()
{
    std::vector<LocalModelEntry> entries;
    for (const auto& model : OSTREL_TRY(installed_chat_models(*m_engine))) {
        const auto& metadata = model.metadata;
        entries.push_back(LocalModelEntry{metadata.id, metadata.display_name, metadata.quant, metadata.size_bytes,
                                          metadata.context_length, metadata.param_billions, true,
                                          normalize_path_string(model.gguf_path.string())});
    }
    return entries;
}

std::optional<ServedModel> LlamaServerEngine::running_model() { return m_engine->running_model(); }

Result<LoadedModelCapabilities> LlamaServerEngine::loaded_model_capabilities()
{
    const auto running = m_engine->running_model();
    if (!running)
        return fail("no chat model loaded");
    for (const auto& model : OSTREL_TRY(installed_chat_models(*m_engine))) {
        if (model.metadata.id == running->model_id)
            return LoadedModelCapabilities{model.metadata.supports_tools, model.metadata.supports_thinking,
                                           running->n_ctx};
    }
    return fail("loaded model '", running->model_id, "' not found on disk");
}

} // namespace ostrel::providers
